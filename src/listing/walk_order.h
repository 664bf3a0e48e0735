// The order of the listing: the pending list of directories, level by level,
// which of them are entered, and which lines go next. One thread's, without
// locks or system calls: the readers' threads hand it what they read, in any
// order, and it gives the lines back in the order one thread reading the
// directories one by one would write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "listing/output_text.h"
#include "listing/read_job.h"

namespace kestrum {

// The link rule. Every directory is entered at most once per run, by the
// first path to it in the listing's order; a link (symbolic link, junction)
// that leads into the listed tree, to the root or to a directory that holds
// it is listed but never entered, since its directory is listed under its
// own path (or holds the listing); a link that leads out of the tree is
// entered where its directory was not entered before. A directory not
// entered keeps its line in its parent's listing; its entries are not listed
// there. An identity of all zeros is one the system could not tell.
class TWalkOrder {
 public:
  // `root_prefix` starts the pending list; `descend`: the directories found
  // are queued.
  TWalkOrder(std::string root_prefix, bool descend);

  // The next directory of the pending list whose read has not begun, now
  // begun; null when there is none. The job lives until its listing is taken.
  TReadJob* Start();

  // What a reader handed on for `job`, in any order: stretch `index` (its
  // `opened` set), and the end of its read after `stretches` stretches.
  void Add(TReadJob& job, std::size_t index, TStretch stretch);
  void Finished(TReadJob& job, std::size_t stretches);

  // Takes what is next in the listing: the text of the lines into `ready`,
  // in order, and the directories found in those of its directories that are
  // entered into the pending list. Returns the memory of the texts it
  // dropped (of directories not entered, and empty ones).
  std::size_t Commit(std::vector<TOutputText>& ready);

  // The directory whose listing is next, if its read has begun.
  TReadJob* Front();
  // Whether every directory is listed.
  bool Done() const { return pending_.empty(); }
  // Lines taken into the listing so far.
  std::uint64_t Listed() const { return listed_; }

 private:
  enum class TState : std::uint8_t { kRead, kEntered, kLeftOut };
  // A directory's read, from its start until its listing is taken whole.
  struct TRead {
    TRead(std::uint64_t seq, std::shared_ptr<TParentDir> parent, std::string name,
          std::optional<platform::TDirId> expected, std::string exact)
        : job(seq, std::move(parent), std::move(name), expected, std::move(exact)) {}
    TReadJob job;
    TState state = TState::kRead;
    bool heard = false;                            // a reader handed something on
    std::optional<std::size_t> stretches;          // how many, once its read is over
    std::size_t taken = 0;                         // stretches taken into the listing
    std::vector<std::optional<TStretch>> arrived;  // from stretch `taken` on
  };
  // A directory of the pending list: its name and a small record while it
  // waits, since a level of a large tree may hold very many.
  struct TPending {
    std::shared_ptr<TParentDir> parent;  // none for the root
    std::string name;
    std::optional<platform::TDirId> expected;
    std::unique_ptr<std::string> exact;  // seldom: where its prefix does not say it
    std::unique_ptr<TRead> read;         // from its start
  };

  TRead& Of(const TReadJob& job);
  void Queue(TReadJob& in, TFoundDir& found);

  const bool descend_;
  std::deque<TPending> pending_;  // from the first not yet taken whole
  std::uint64_t front_seq_ = 0;   // the first's place, counted from the root's 0
  std::size_t started_ = 0;       // how many from the first have begun
  std::uint64_t listed_ = 0;

  struct TIdHash {
    std::size_t operator()(const platform::TDirId& id) const {
      return std::hash<std::uint64_t>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device);
    }
  };
  std::unordered_set<platform::TDirId, TIdHash> entered_;
};

}  // namespace kestrum
