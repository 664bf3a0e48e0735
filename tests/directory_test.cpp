#include "platform/directory.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestrum::platform {
namespace {

using test::MakeDir;
using test::MakeLink;
using test::TTempDir;
using test::WriteFile;

struct TFacts {
  std::uint32_t attr;
  std::uint64_t size;
  std::int64_t time;
  friend bool operator==(const TFacts&, const TFacts&) = default;
};

std::ostream& operator<<(std::ostream& os, const TFacts& f) {
  return os << "{attr " << f.attr << ", size " << f.size << ", time " << f.time << "}";
}

// Every entry of the enumeration for `prefix`, by name.
std::map<std::string, TFacts> Entries(const std::string& prefix) {
  std::map<std::string, TFacts> entries;
  TDirectory dir;
  if (!dir.Open(prefix)) return entries;
  TSearchRec rec;
  while (dir.Next(rec)) entries[std::string(rec.Name)] = {rec.Attr, rec.Size, rec.ftLastWriteTime};
  return entries;
}

std::set<std::string> Names(const std::string& prefix) {
  std::set<std::string> names;
  for (const auto& [name, facts] : Entries(prefix)) names.insert(name);
  return names;
}

constexpr std::int64_t FileTime(long long unix_seconds) { return unix_seconds * 10000000 + kUnixEpochFileTime; }

TEST(Directory, FactsOfEachKindOfEntry) {
  TTempDir tmp;
  WriteFile(tmp / "file", "12345");
  WriteFile(tmp / ".hidden", "");
  WriteFile(tmp / "readonly", "abc");
  chmod((tmp / "readonly").c_str(), 0444);
  MakeDir(tmp / "dir");
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = tmp / "sock";
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  sock_path.copy(addr.sun_path, sock_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  MakeLink("file", tmp / "link-to-file");
  MakeLink("dir", tmp / ".link-to-dir");
  MakeLink("missing-target", tmp / "dangling");
  MakeLink("self", tmp / "self");
  for (const char* name : {"file", "readonly", "dir", "fifo", "sock"}) test::SetMTime(tmp / name, 1136073600);
  for (const char* name : {"dangling", "self"}) test::SetMTime(tmp / name, 946684800);
  test::SetMTime(tmp / ".hidden", -86400);

  const std::int64_t t = FileTime(1136073600);
  const std::int64_t link_t = FileTime(946684800);
  const std::map<std::string, TFacts> expected = {
      {".", {faDirectory, 0, kNoTime}},
      {"..", {faDirectory, 0, kNoTime}},
      {"file", {0, 5, t}},
      {".hidden", {faHidden, 0, FileTime(-86400)}},
      {"readonly", {faReadOnly, 3, t}},
      {"dir", {faDirectory, 0, t}},
      {"fifo", {faSysFile, 0, t}},
      {"sock", {faSysFile, 0, t}},
      {"link-to-file", {0, 5, t}},              // the target's facts
      {".link-to-dir", {faHidden | faDirectory, 0, t}},
      {"dangling", {0, 14, link_t}},            // the link's own facts: its size is its target's length
      {"self", {0, 4, link_t}},                 // a link that loops is dangling too
  };
  EXPECT_EQ(Entries(tmp.prefix()), expected);
  close(sock);
}

TEST(Directory, PrefixSelectsWholeDirectoryOrNamesBeginningWithItsLastComponent) {
  TTempDir tmp;
  for (const char* name : {"apple", "apricot", "banana", "Apex"}) WriteFile(tmp / name, "");
  MakeDir(tmp / "ap");
  WriteFile(tmp / "ap/inside", "");

  EXPECT_EQ(Names(tmp.prefix()), (std::set<std::string>{".", "..", "apple", "apricot", "banana", "Apex", "ap"}));
  // Bytes compared exactly: "Apex" does not begin with "ap".
  EXPECT_EQ(Names(tmp / "ap"), (std::set<std::string>{"apple", "apricot", "ap"}));
  EXPECT_EQ(Names(tmp / "ap/"), (std::set<std::string>{".", "..", "inside"}));
  EXPECT_EQ(Names(tmp / "."), (std::set<std::string>{".", ".."}));
  EXPECT_EQ(Names(tmp / "zzz"), std::set<std::string>{});

  // An empty prefix, or one without a separator, is the current directory's.
  const int cwd = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(chdir(tmp.prefix().c_str()), 0);
  const std::set<std::string> here = Names("");
  const std::set<std::string> banana = Names("ban");
  ASSERT_EQ(fchdir(cwd), 0);
  close(cwd);
  EXPECT_EQ(here, (std::set<std::string>{".", "..", "apple", "apricot", "banana", "Apex", "ap"}));
  EXPECT_EQ(banana, std::set<std::string>{"banana"});
}

TEST(Directory, OpenFailsForWhatIsNoReadableDirectory) {
  TTempDir tmp;
  WriteFile(tmp / "file", "x");
  TDirectory dir;
  EXPECT_FALSE(dir.Open(tmp / "missing/"));
  EXPECT_FALSE(dir.Open(tmp / "file/"));
  TSearchRec rec;
  EXPECT_FALSE(dir.Next(rec));
}

TEST(Directory, IdentityIsTheDirectorysWhateverThePath) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  MakeLink("real", tmp / "alias");
  TDirectory a;
  TDirectory b;
  TDirectory c;
  ASSERT_TRUE(a.Open(tmp / "real/"));
  ASSERT_TRUE(b.Open(tmp / "alias/"));
  ASSERT_TRUE(c.Open(tmp.prefix()));
  EXPECT_EQ(a.Id(), b.Id());
  EXPECT_FALSE(a.Id() == c.Id());
}

TEST(Directory, EntryThatVanishedBeforeItsFactsIsLeftOut) {
  TTempDir tmp;
  for (int i = 0; i < 50; ++i) WriteFile(tmp / ("f" + std::to_string(i)), "");
  TDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.prefix()));
  TSearchRec rec;
  std::set<std::string> seen;
  ASSERT_TRUE(dir.Next(rec));
  seen.insert(std::string(rec.Name));
  // The first read took in all names; the files go before their facts are read.
  for (int i = 0; i < 50; ++i) {
    const std::string name = "f" + std::to_string(i);
    if (!seen.contains(name)) unlink((tmp / name).c_str());
  }
  while (dir.Next(rec)) seen.insert(std::string(rec.Name));
  seen.erase(".");
  seen.erase("..");
  EXPECT_LE(seen.size(), 1u);
}

int ListLockedDirectory(const std::string& prefix) {
  const std::map<std::string, TFacts> expected = {
      {".", {faDirectory, 0, kNoTime}},
      {"..", {faDirectory, 0, kNoTime}},
      {"inner", {0, 0, kNoTime}},
      {"sub", {faDirectory, 0, kNoTime}},
      {".dot", {faHidden, 0, kNoTime}},
  };
  return Entries(prefix) == expected ? 0 : 1;
}

TEST(Directory, EntryWhoseFactsCannotBeReadKeepsWhatTheEnumerationTold) {
  TTempDir tmp;
  MakeDir(tmp / "locked");
  WriteFile(tmp / "locked/inner", "some bytes");
  WriteFile(tmp / "locked/.dot", "x");
  MakeDir(tmp / "locked/sub");
  // Readable but not searchable: names can be read, facts cannot.
  chmod((tmp / "locked").c_str(), 0444);
  EXPECT_EQ(test::RunUnprivileged(ListLockedDirectory, tmp / "locked/"), 0);
}

TEST(Directory, PathLongerThanTheSystemLimitIsRead) {
  TTempDir tmp;
  const std::string component(200, 'd');
  std::string path = tmp.prefix();
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  while (path.size() <= 2 * PATH_MAX) {
    ASSERT_EQ(mkdirat(fd, component.c_str(), 0755), 0);
    const int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
    path += component + "/";
  }
  const int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);
  EXPECT_EQ(Names(path), (std::set<std::string>{".", "..", "deep.txt"}));
}

}  // namespace
}  // namespace kestrum::platform
