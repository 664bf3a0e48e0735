/*
 * Checks platform::TDirectory on a POSIX system against real entries made in a fresh temporary
 * directory for each test. The checks cover the facts each kind of entry gives, how a prefix picks
 * a whole directory or the names beginning with its last component, and reads into name batches of
 * many sizes. They also cover which facts each TWantedFacts level reads, the identities of opened
 * directories and of the directories entries lead to, and the core count taken from the affinity.
 * Expectations are whole maps or sets, so enumeration order matters only where a vector is
 * compared. The tests that change the working directory or the affinity put it back before they
 * end.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "directory_entries.h"
#include "test_support.h"

namespace kestrum::platform {
namespace {

using test::Entries;
using test::FileTime;
using test::IdOf;
using test::Names;

using test::MakeDir;
using test::MakeLink;
using test::TFacts;
using test::TTempDir;
using test::WriteFile;

TEST(Directory, FactsOfEachKindOfEntry) {
  TTempDir tmp;
  WriteFile(tmp / "file", "12345");
  WriteFile(tmp / ".hidden", "");
  WriteFile(tmp / "readonly", "abc");
  // Clearing every write bit is what the enumeration is expected to report as faReadOnly; the
  // other files keep their writable mode and report no attribute.
  chmod((tmp / "readonly").c_str(), 0444);
  MakeDir(tmp / "dir");
  // The fifo and the socket bound below are neither files nor directories, and both are expected
  // as faSysFile.
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = tmp / "sock";
  // sun_path has room for a fixed number of bytes, including the terminating zero, so the path
  // must be shorter than it; addr was zeroed, so the copy needs no terminator of its own.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  sock_path.copy(addr.sun_path, sock_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  MakeLink("file", tmp / "link-to-file");
  MakeLink("dir", tmp / ".link-to-dir");
  // The target text "missing-target" is 14 bytes, the size expected for this dangling link.
  MakeLink("missing-target", tmp / "dangling");
  // A link to itself cannot be resolved, so it is expected with its own facts, as a dangling link
  // is.
  MakeLink("self", tmp / "self");
  for (const char* name : {"file", "readonly", "dir", "fifo", "sock"}) test::SetMTime(tmp / name, 1136073600);
  // The dangling links get a time of their own, so the expectations can tell a link's own facts
  // from its target's.
  for (const char* name : {"dangling", "self"}) test::SetMTime(tmp / name, 946684800);
  // A time before the Unix epoch checks negative seconds: FileTime(-86400) is kUnixEpochFileTime
  // minus 864000000000.
  test::SetMTime(tmp / ".hidden", -86400);

  const std::int64_t t = FileTime(1136073600);
  const std::int64_t link_t = FileTime(946684800);
  // The time of . and .. is expected to be kNoTime, not the time of the directory itself.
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

  // Listing the whole directory includes . and .., and the directory "ap" appears only as a name,
  // without being entered.
  EXPECT_EQ(Names(tmp.prefix()), (std::set<std::string>{".", "..", "apple", "apricot", "banana", "Apex", "ap"}));
  // Bytes compared exactly: "Apex" does not begin with "ap".
  EXPECT_EQ(Names(tmp / "ap"), (std::set<std::string>{"apple", "apricot", "ap"}));
  // With a trailing separator "ap" is entered and listed whole, so . and .. come back.
  EXPECT_EQ(Names(tmp / "ap/"), (std::set<std::string>{".", "..", "inside"}));
  EXPECT_EQ(Names(tmp / "."), (std::set<std::string>{".", ".."}));
  // A prefix that matches nothing gives an empty set rather than a failure.
  EXPECT_EQ(Names(tmp / "zzz"), std::set<std::string>{});

  // An empty prefix, or one without a separator, is the current directory's.
  const int cwd = open(".", O_RDONLY | O_DIRECTORY);
  // The working directory is changed only long enough to take both listings, and it is restored
  // through the saved descriptor before anything is compared.
  ASSERT_EQ(chdir(tmp.prefix().c_str()), 0);
  const std::set<std::string> here = Names("");
  // "ban" has no separator, so it selects names within the current directory.
  const std::set<std::string> banana = Names("ban");
  ASSERT_EQ(fchdir(cwd), 0);
  close(cwd);
  EXPECT_EQ(here, (std::set<std::string>{".", "..", "apple", "apricot", "banana", "Apex", "ap"}));
  EXPECT_EQ(banana, std::set<std::string>{"banana"});
}

TEST(Directory, IdentityThroughALinkIsItsTargets) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  MakeLink("real", tmp / "alias");
  // The trailing separator opens each directory itself, and through "alias/" the link is followed,
  // so both identities must be equal.
  EXPECT_EQ(IdOf(tmp / "alias/"), IdOf(tmp / "real/"));
}

TEST(Directory, EntryThatVanishedBeforeItsFactsIsLeftOut) {
  TTempDir tmp;
  for (int i = 0; i < 50; ++i) WriteFile(tmp / ("f" + std::to_string(i)), "");
  TDirectory dir;
  // The first Next is expected to take in all 52 names at once, which the removals below depend
  // on.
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
  // At most one f-name may survive, the one the first Next returned; none survives when that first
  // entry was . or ...
  EXPECT_LE(seen.size(), 1u);
}

// Returns an exit code instead of asserting, because its result comes back through RunUnprivileged
// and is compared with 0.
int ListLockedDirectory(const std::string& prefix) {
  // Without search permission only the names and the kinds the enumeration gives are known:
  // "inner" has size 0 and no time though it holds ten bytes, "sub" is a directory, and ".dot" is
  // hidden by its name alone.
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
  // A privileged process can search the directory whatever its mode bits, and the facts would then
  // be read.
  EXPECT_EQ(test::RunUnprivileged(ListLockedDirectory, tmp / "locked/"), 0);
}

TEST(Directory, PathLongerThanTheSystemLimitIsRead) {
  TTempDir tmp;
  // The path is made about twice PATH_MAX long from 200-byte components, so opening it in a single
  // call by name would fail as too long.
  const std::string path =
      tmp.prefix() + test::MakeDeepDirs(tmp.prefix(), std::string(200, 'd'), 2 * PATH_MAX - tmp.prefix().size(),
                                        "deep.txt");
  // MakeDeepDirs reports its failures through the test, so they are checked before the listing.
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Names(path), (std::set<std::string>{".", "..", "deep.txt"}));
}

// The names of a directory in the order the system enumerates them.
std::vector<std::string> EnumerationOrder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // An unopenable directory gives an empty list, which the caller's size assertion then catches.
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

// Every name that reads of `bytes` each give for `prefix`, in order.
std::vector<std::string> NamesByBatch(const std::string& prefix, std::size_t bytes) {
  std::vector<std::string> names;
  TDirectory dir;
  if (!dir.Open(prefix)) return names;
  TNameBatch batch(bytes);
  while (dir.Read(batch)) {
    // Names are copied out of each batch inside the loop, before the next Read reuses the same
    // batch.
    for (const TDirEntry& entry : batch.Entries()) names.emplace_back(entry.Name);
  }
  return names;
}

TEST(Directory, ReadsOfAnySizeGiveEveryNameOnceInEnumerationOrder) {
  TTempDir tmp;
  for (int i = 0; i < 300; ++i) {
    // Names of many lengths, up to the longest a file system allows.
    WriteFile(tmp / (std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 252), 'n')), "");
  }
  const std::vector<std::string> all = EnumerationOrder(tmp.prefix());
  // 300 files plus . and ...
  ASSERT_EQ(all.size(), 302u);
  std::vector<std::string> ones;
  for (const std::string& name : all) {
    // The names beginning with "1" are kept in enumeration order, as NamesByBatch with the prefix
    // "1" must give them.
    if (name.starts_with("1")) ones.push_back(name);
  }
  // Every size near the smallest, so that reads end just short of the
  // buffer's end and just past the room for the longest entry.
  for (std::size_t bytes = TNameBatch::kMinBytes; bytes < TNameBatch::kMinBytes + 600; bytes += 8) {
    // ASSERT stops at the first size that fails, so the message names that size.
    ASSERT_EQ(NamesByBatch(tmp.prefix(), bytes), all) << bytes << " bytes";
    ASSERT_EQ(NamesByBatch(tmp / "1", bytes), ones) << bytes << " bytes";
  }
  EXPECT_EQ(NamesByBatch(tmp.prefix(), TNameBatch::kDefaultBytes), all);
  EXPECT_EQ(NamesByBatch(tmp.prefix(), 1), all);  // made the smallest size
}

TEST(Directory, WantedFactsAreTheOnlyOnesRead) {
  TTempDir tmp;
  WriteFile(tmp / "file", "12345");
  chmod((tmp / "file").c_str(), 0444);
  WriteFile(tmp / ".hidden", "");
  MakeDir(tmp / "dir");
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
  MakeLink("file", tmp / "link-to-file");
  MakeLink("dir", tmp / "link-to-dir");
  MakeLink("missing-target", tmp / "dangling");
  for (const char* name : {"file", ".hidden", "dir", "fifo"}) test::SetMTime(tmp / name, 1136073600);
  for (const char* name : {"dangling"}) test::SetMTime(tmp / name, 946684800);
  const std::int64_t t = FileTime(1136073600);

  struct TCase {
    const char* name;
    TFacts name_only;
    TFacts kind;
    TFacts all;
  };
  // kName knows only that a leading dot hides an entry; kKind adds the kind the enumeration told,
  // following a link to a directory; kAll also reads size, time and mode through links, except for
  // the dangling one, which keeps its own 14-byte size and time.
  const TCase cases[] = {
      {"file", {0, 0, kNoTime}, {0, 0, kNoTime}, {faReadOnly, 5, t}},
      {".hidden", {faHidden, 0, kNoTime}, {faHidden, 0, kNoTime}, {faHidden, 0, t}},
      {"dir", {0, 0, kNoTime}, {faDirectory, 0, kNoTime}, {faDirectory, 0, t}},
      {"fifo", {0, 0, kNoTime}, {faSysFile, 0, kNoTime}, {faSysFile, 0, t}},
      {"link-to-file", {0, 0, kNoTime}, {0, 0, kNoTime}, {faReadOnly, 5, t}},
      {"link-to-dir", {0, 0, kNoTime}, {faDirectory, 0, kNoTime}, {faDirectory, 0, t}},
      {"dangling", {0, 0, kNoTime}, {0, 0, kNoTime}, {0, 14, FileTime(946684800)}},
  };
  TDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.prefix()));
  TNameBatch batch;
  ASSERT_TRUE(dir.Read(batch));
  std::map<std::string, TDirEntry> entries;
  for (const TDirEntry& entry : batch.Entries()) entries[std::string(entry.Name)] = entry;
  for (const TCase& c : cases) {
    ASSERT_TRUE(entries.contains(c.name)) << c.name;
    struct stat own {};
    // lstat, not stat, because the entry's Inode is expected to be the link's own and not its
    // target's.
    ASSERT_EQ(lstat((tmp / c.name).c_str(), &own), 0);
    EXPECT_EQ(entries[c.name].Inode, own.st_ino) << c.name;
    TSearchRec rec;
    const auto facts = [&](TWantedFacts wanted) {
      // Each level is expected to fill rec.Name, kName included.
      EXPECT_TRUE(dir.Facts(entries[c.name], wanted, rec)) << c.name;
      EXPECT_EQ(rec.Name, c.name);
      return TFacts{rec.Attr, rec.Size, rec.ftLastWriteTime};
    };
    EXPECT_EQ(facts(TWantedFacts::kName), c.name_only) << c.name;
    EXPECT_EQ(facts(TWantedFacts::kKind), c.kind) << c.name;
    EXPECT_EQ(facts(TWantedFacts::kAll), c.all) << c.name;
  }
}

TEST(Directory, EntryThatVanishedIsKeptWhereNoFactsAreRead) {
  TTempDir tmp;
  WriteFile(tmp / "file", "");
  MakeDir(tmp / "dir");
  MakeLink("file", tmp / "link");
  TDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.prefix()));
  TNameBatch batch;
  ASSERT_TRUE(dir.Read(batch));
  std::map<std::string, TDirEntry> entries;
  for (const TDirEntry& entry : batch.Entries()) entries[std::string(entry.Name)] = entry;
  // Where the enumeration gives no kinds, kKind would need a lookup, and this test could not
  // separate the cases.
  if (entries["file"].Kind == TEntryKind::kUnknown) GTEST_SKIP() << "the file system tells no kinds";
  ASSERT_EQ(entries["dir"].Kind, TEntryKind::kDirectory);
  ASSERT_EQ(entries["link"].Kind, TEntryKind::kLink);
  // Every entry is removed after the batch was read, so Facts can succeed only from what the batch
  // recorded.
  unlink((tmp / "file").c_str());
  rmdir((tmp / "dir").c_str());
  unlink((tmp / "link").c_str());

  TSearchRec rec;
  // The enumeration told the kinds of the file and the directory.
  EXPECT_TRUE(dir.Facts(entries["file"], TWantedFacts::kName, rec));
  EXPECT_TRUE(dir.Facts(entries["file"], TWantedFacts::kKind, rec));
  EXPECT_TRUE(dir.Facts(entries["dir"], TWantedFacts::kKind, rec));
  // The attribute comes from the kind the batch recorded, since the directory no longer exists.
  EXPECT_EQ(rec.Attr, faDirectory);
  EXPECT_TRUE(dir.Facts(entries["link"], TWantedFacts::kName, rec));
  // A link's kind is its target's, which only its facts tell.
  EXPECT_FALSE(dir.Facts(entries["link"], TWantedFacts::kKind, rec));
  // kAll must look the entry up, and it is gone, so Facts reports false.
  EXPECT_FALSE(dir.Facts(entries["file"], TWantedFacts::kAll, rec));
  EXPECT_FALSE(dir.Facts(entries["dir"], TWantedFacts::kAll, rec));
}

TEST(Directory, DirectoryEntryTellsTheIdentityItLeadsToAndWhetherItIsALink) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  MakeLink("real", tmp / "alias");
  // An absolute target leads out of tmp, to the root's identity.
  MakeLink("/", tmp / "slash");
  WriteFile(tmp / "file", "");
  MakeLink("missing", tmp / "dangling");
  TDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.prefix()));
  TNameBatch batch;
  ASSERT_TRUE(dir.Read(batch));
  using TLeads = std::pair<std::optional<TDirId>, bool>;
  const auto leads = [&](TWantedFacts wanted) {
    std::map<std::string, TLeads> to;
    for (const TDirEntry& entry : batch.Entries()) {
      if (entry.Name == "." || entry.Name == "..") continue;
      TSearchRec rec;
      TLeadsTo where;
      // Facts also fills where with the directory identity the entry leads to, if any, and whether
      // it is reached through a link.
      EXPECT_TRUE(dir.Facts(entry, wanted, rec, &where)) << entry.Name;
      to[std::string(entry.Name)] = {where.id, where.link};
    }
    return to;
  };
  const TDirId real = IdOf(tmp / "real/");
  const TDirId slash = IdOf("/");
  // With kAll each directory gets an identity; the link flag is true only for links that lead to a
  // directory, so the dangling one shows false.
  EXPECT_EQ(leads(TWantedFacts::kAll), (std::map<std::string, TLeads>{
                                           {"real", {real, false}},
                                           {"alias", {real, true}},
                                           {"slash", {slash, true}},
                                           {"file", {std::nullopt, false}},
                                           {"dangling", {std::nullopt, false}},
                                       }));
  // Where the enumeration tells the kind, no facts are read: no identity.
  EXPECT_EQ(leads(TWantedFacts::kKind), (std::map<std::string, TLeads>{
                                            {"real", {std::nullopt, false}},
                                            {"alias", {real, true}},
                                            {"slash", {slash, true}},
                                            {"file", {std::nullopt, false}},
                                            {"dangling", {std::nullopt, false}},
                                        }));
}

TEST(Directory, IdentityIsThatOfTheDirectoryActuallyOpened) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  MakeDir(tmp / "other");
  const TDirId real = IdOf(tmp / "real/");
  const TDirId other = IdOf(tmp / "other/");
  ASSERT_NE(real, other);
  struct TCase {
    const char* what;
    std::optional<TDirId> expected;
  };
  // Whatever identity Open is given to expect, even a wrong one, it still succeeds here.
  const TCase cases[] = {
      {"none expected", std::nullopt},
      {"the right one", real},
      {"another directory", other},  // as if the entry had changed since its facts were read
  };
  for (const TCase& c : cases) {
    for (const bool read_first : {true, false}) {
      TDirectory dir;
      ASSERT_TRUE(dir.Open(tmp / "real/", c.expected));
      TNameBatch batch;
      if (read_first) {
        ASSERT_TRUE(dir.Read(batch));
      }
      const TDirId id = dir.Id();
      // Id gives the identity of the directory actually opened, whether or not a read came first.
      EXPECT_EQ(id, real) << c.what << (read_first ? ", after a read" : ", before any read");
    }
  }
}

TEST(Directory, UsableCoresFollowTheAffinity) {
  cpu_set_t saved;
  // The current affinity is saved, so that it can be compared with UsableCores and restored at the
  // end.
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&saved)));
  std::size_t first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCores(), 1u);
  // Restoring the saved set gives all the cores back to the other tests in the same process, and
  // it runs even after a failed EXPECT.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace kestrum::platform
