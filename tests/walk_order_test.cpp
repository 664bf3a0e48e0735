#include "listing/walk_order.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

using platform::TDirId;
using platform::TWithin;

TOutputText Text(const std::string& s) {
  TOutputText text;
  if (!s.empty()) std::memcpy(text.Reserve(s.size()), s.data(), s.size());
  text.Commit(s.size());
  return text;
}

TStretch Stretch(const std::string& text, std::vector<TFoundDir> found = {}) {
  TStretch stretch;
  stretch.text = Text(text);
  stretch.found = std::move(found);
  stretch.lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  return stretch;
}

TFoundDir Dir(const std::string& name) { return {name, std::nullopt, false, TWithin::kInside, ""}; }
TFoundDir Link(const std::string& name, TWithin within, std::optional<TDirId> id = std::nullopt) {
  return {name, id, true, within, ""};
}

// The readers' part, by hand: opens `job` as the directory `id`.
class WalkOrderTest : public ::testing::Test {
 protected:
  void Open(TReadJob& job, TDirId id) {
    job.opened = std::make_shared<TParentDir>((job.parent ? job.parent->Prefix() : "") + job.name + "/", false, &kept_);
    job.id = id;
    if (job.parent) job.parent->Let();
    job.parent.reset();
  }

  // Every directory that Start gives now, in order.
  std::vector<TReadJob*> StartAll() {
    std::vector<TReadJob*> jobs;
    while (TReadJob* job = order_.Start()) jobs.push_back(job);
    return jobs;
  }

  // The text taken; the memory of the texts dropped into `dropped` where given.
  std::string Commit(std::size_t* dropped = nullptr) {
    std::vector<TOutputText> ready;
    const std::size_t memory = order_.Commit(ready);
    if (dropped != nullptr) *dropped = memory;
    std::string text;
    for (const TOutputText& t : ready) text.append(t.View());
    return text;
  }

  std::atomic<unsigned> kept_{0};
  TWalkOrder order_{"r", true};
};

std::vector<std::string> Names(const std::vector<TReadJob*>& jobs) {
  std::vector<std::string> names;
  for (const TReadJob* job : jobs) names.push_back(job->name);
  return names;
}

// Stretches and the ends of reads come in any order; the lines go in the
// order of the pending list and of the stretches within each directory.
TEST_F(WalkOrderTest, LinesGoInTheListsOrderWhateverOrderTheyCameIn) {
  TReadJob& root = *order_.Start();
  EXPECT_EQ(order_.Start(), nullptr);
  Open(root, {1, 1});
  order_.Add(root, 1, Stretch("b\r\n", {Dir("y")}));
  EXPECT_EQ(Commit(), "");
  order_.Add(root, 0, Stretch("a\r\n", {Dir("x")}));
  EXPECT_EQ(Commit(), "a\r\nb\r\n");
  EXPECT_EQ(order_.Front(), &root);
  const std::vector<TReadJob*> level = StartAll();
  ASSERT_EQ(Names(level), (std::vector<std::string>{"x", "y"}));
  // y is read before x, and root's read ends last.
  Open(*level[1], {1, 3});
  order_.Add(*level[1], 0, Stretch("y1\r\n"));
  order_.Finished(*level[1], 1);
  Open(*level[0], {1, 2});
  EXPECT_EQ(Commit(), "");
  order_.Finished(root, 2);
  EXPECT_EQ(Commit(), "");
  EXPECT_EQ(order_.Front(), level[0]);
  order_.Add(*level[0], 0, Stretch("x1\r\n"));
  order_.Finished(*level[0], 1);
  EXPECT_FALSE(order_.Done());
  EXPECT_EQ(Commit(), "x1\r\ny1\r\n");
  EXPECT_TRUE(order_.Done());
  EXPECT_EQ(order_.Listed(), 4u);
}

// Which of the directories found are queued: every plain one; a link only
// where it leads out of the tree to a directory not entered yet.
TEST_F(WalkOrderTest, LinksIntoTheTreeOrToItsRootAreNotEntered) {
  TReadJob& root = *order_.Start();
  Open(root, {1, 1});
  order_.Add(root, 0, Stretch("", {Dir("plain"), Link("inside", TWithin::kInside, TDirId{1, 5}),
                                   Link("holds-root", TWithin::kHoldsRoot, TDirId{1, 0}),
                                   Link("outside", TWithin::kOutside, TDirId{2, 7}),
                                   Link("to-root", TWithin::kOutside, TDirId{1, 1}),
                                   Link("outside-again", TWithin::kOutside, TDirId{2, 7})}));
  order_.Finished(root, 1);
  Commit();
  // The second link to {2, 7} is queued too: that directory is entered only
  // when the first link's turn comes.
  EXPECT_EQ(Names(StartAll()), (std::vector<std::string>{"plain", "outside", "outside-again"}));
}

// A directory reached by a second path is not entered again: its lines and
// the directories found in it are dropped, and what came after goes on.
TEST_F(WalkOrderTest, DirectoryReachedAgainIsNotEnteredAgain) {
  TReadJob& root = *order_.Start();
  Open(root, {1, 1});
  order_.Add(root, 0, Stretch("", {Link("first", TWithin::kOutside), Link("again", TWithin::kOutside),
                                   Dir("unreadable"), Dir("untold"), Dir("untold-too"), Dir("last")}));
  order_.Finished(root, 1);
  Commit();
  const std::vector<TReadJob*> level = StartAll();
  ASSERT_EQ(level.size(), 6u);
  const auto read = [&](TReadJob& job, TDirId id, const std::string& text, std::vector<TFoundDir> found = {}) {
    Open(job, id);
    order_.Add(job, 0, Stretch(text, std::move(found)));
    order_.Finished(job, 1);
  };
  read(*level[0], {2, 7}, "f\r\n", {Dir("below")});
  read(*level[1], {2, 7}, "f\r\n", {Dir("below")});
  order_.Finished(*level[2], 0);  // never opened
  // Identities the system could not tell are all entered.
  read(*level[3], {}, "u\r\n");
  read(*level[4], {}, "u\r\n");
  read(*level[5], {1, 9}, "g\r\n");
  std::size_t dropped = 0;
  EXPECT_EQ(Commit(&dropped), "f\r\nu\r\nu\r\ng\r\n");
  EXPECT_GT(dropped, 0u);  // the dropped text's memory
  // Once a link's directory is entered, a later link to it is not queued.
  const std::vector<TReadJob*> below = StartAll();
  ASSERT_EQ(Names(below), (std::vector<std::string>{"below"}));
  Open(*below[0], {3, 3});
  order_.Add(*below[0], 0, Stretch("", {Link("known", TWithin::kOutside, TDirId{2, 7})}));
  order_.Finished(*below[0], 1);
  Commit();
  EXPECT_EQ(order_.Start(), nullptr);
  EXPECT_TRUE(order_.Done());
}

// A parent's prefix and handle go once every directory found in it is
// opened and its own listing is taken.
TEST_F(WalkOrderTest, ParentIsLetGoOnceWhatWasFoundInItIsOpened) {
  TReadJob& root = *order_.Start();
  Open(root, {1, 1});
  const std::weak_ptr<TParentDir> parent = root.opened;
  order_.Add(root, 0, Stretch("", {Dir("a"), Dir("b")}));
  order_.Finished(root, 1);
  Commit();
  ASSERT_EQ(parent.lock()->Prefix(), "r/");
  const std::vector<TReadJob*> level = StartAll();
  Open(*level[0], {1, 2});
  EXPECT_EQ(parent.lock()->Prefix(), "r/");
  Open(*level[1], {1, 3});
  // Held now by nothing but what outlives its use: its prefix is gone.
  EXPECT_TRUE(parent.expired() || parent.lock()->Prefix().empty());
}

TEST(WalkOrder, NothingFoundIsQueuedWithoutDescending) {
  std::atomic<unsigned> kept{0};
  TWalkOrder order("r/", false);
  TReadJob& root = *order.Start();
  root.opened = std::make_shared<TParentDir>("r/", false, &kept);
  order.Add(root, 0, Stretch("a\r\n", {Dir("a")}));
  order.Finished(root, 1);
  std::vector<TOutputText> ready;
  order.Commit(ready);
  EXPECT_EQ(order.Start(), nullptr);
  EXPECT_TRUE(order.Done());
}

}  // namespace
}  // namespace kestrum
