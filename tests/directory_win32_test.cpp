#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "directory_entries.h"
#include "listing/run_listing.h"
#include "listing_support.h"
#include "platform/directory.h"
#include "test_support.h"
#include "test_support_win32.h"

namespace kestrum::platform {
namespace {

using test::DirectoryId;
using test::Entries;
using test::FileTime;
using test::IdOf;
using test::List;
using test::MakeDir;
using test::Names;
using test::Sorted;
using test::SetAttributes;
using test::TFacts;
using test::TTempDir;
using test::WriteFile;

// The tests run with code page 932: 表 is 0x95 0x5C, its trail byte a backslash.
const std::string kHyo = "\x95\x5c";

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

// Makes the directory `path` (UTF-16, "\\?\" form where long).
void MakeDirW(const std::wstring& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError(); }

void WriteFileW(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
}

TEST(DirectoryWin32, FactsAsTheSystemGivesThem) {
  TTempDir tmp;
  WriteFile(tmp / "file", "12345");
  WriteFile(tmp / "hidden", "");
  WriteFile(tmp / "system", "ab");
  WriteFile(tmp / "readonly", "abc");
  WriteFile(tmp / "all", "");
  MakeDir(tmp / "dir");
  MakeDir(tmp / "hidden-dir");
  for (const char* name : {"file", "hidden", "system", "readonly", "all", "dir", "hidden-dir"}) {
    test::SetMTime(tmp / name, 1136073600);
  }
  // Archive and the like are left out of Attr.
  SetAttributes(tmp / "file", FILE_ATTRIBUTE_ARCHIVE);
  SetAttributes(tmp / "hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  SetAttributes(tmp / "system", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(tmp / "readonly", FILE_ATTRIBUTE_READONLY);
  SetAttributes(tmp / "all", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(tmp / "hidden-dir", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);

  const std::int64_t t = FileTime(1136073600);
  std::map<std::string, TFacts> entries = Entries(tmp.prefix());
  // "." and ".." as the system reports them: directories, their times its own.
  ASSERT_TRUE(entries.contains(".") && entries.contains(".."));
  EXPECT_EQ(entries["."].attr & faDirectory, faDirectory);
  EXPECT_EQ(entries[".."].attr & faDirectory, faDirectory);
  entries.erase(".");
  entries.erase("..");
  const std::map<std::string, TFacts> expected = {
      {"file", {0, 5, t}},
      {"hidden", {faHidden, 0, t}},
      {"system", {faSysFile, 2, t}},
      {"readonly", {faReadOnly, 3, t}},
      {"all", {faReadOnly | faHidden | faSysFile, 0, t}},
      {"dir", {faDirectory, 0, t}},
      {"hidden-dir", {faHidden | faDirectory, 0, t}},
  };
  EXPECT_EQ(entries, expected);
}

TEST(DirectoryWin32, SizeHasAll64Bits) {
  TTempDir tmp;
  const std::string path = tmp / "big";
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at{};
  at.QuadPart = 5000000000;
  ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  CloseHandle(h);
  EXPECT_EQ(Entries(tmp.prefix())["big"].size, 5000000000u);
}

TEST(DirectoryWin32, JapaneseNamesComeAsTheCodePagesBytes) {
  TTempDir tmp;
  MakeDir(tmp / "表");
  WriteFile(tmp / "表/中.txt", "");
  WriteFile(tmp / "表.txt", "");
  WriteFile(tmp / "ｶﾅ", "");
  EXPECT_EQ(Names(tmp.prefix()), (std::set<std::string>{".", "..", kHyo, kHyo + ".txt", "\xb6\xc5"}));
  EXPECT_EQ(Names(tmp / "表\\"), (std::set<std::string>{".", "..", "\x92\x86.txt"}));
}

TEST(DirectoryWin32, PrefixWithoutSeparatorSelectsNamesBeginningWithItsLastComponentInAnyCase) {
  TTempDir tmp;
  for (const char* name : {"apple", "APRICOT", "banana", "Apex", "表紙", "表.txt"}) WriteFile(tmp / name, "");
  MakeDir(tmp / "ap");
  MakeDir(tmp / "表");
  WriteFile(tmp / "ap/inside", "");
  WriteFile(tmp / "表/inside", "");
  struct TCase {
    std::string prefix;
    std::set<std::string> names;
  };
  const TCase cases[] = {
      {tmp / "ap", {"apple", "APRICOT", "Apex", "ap"}},
      {tmp / "AP", {"apple", "APRICOT", "Apex", "ap"}},
      {tmp / "ap\\", {".", "..", "inside"}},
      // 表 as the last component: its trail byte is no separator.
      {tmp / "表", {kHyo + "\x8e\x86", kHyo + ".txt", kHyo}},
      {tmp / "表\\", {".", "..", "inside"}},
      {tmp / "zzz", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Names(c.prefix), c.names) << c.prefix;
}

TEST(DirectoryWin32, PrefixOfADirectoryEndingIn0x5CWalksIt) {
  TTempDir tree;
  TTempDir out;
  MakeDir(tree / "表");
  MakeDir(tree / "表/表");
  WriteFile(tree / "表/表/a.txt", "");
  WriteFile(tree / "表/b.txt", "");
  const std::string p = tree.prefix();
  EXPECT_EQ(Sorted(List({p + kHyo + "\\", out / "l.csv", kestrum::sfDir, kestrum::ocAbs, true})),
            Sorted({p + kHyo + "\\" + kHyo, p + kHyo + "\\b.txt", p + kHyo + "\\" + kHyo + "\\a.txt"}));
  // Without its "\": the entries of the parent that begin with 表, run
  // together with the prefix; the queued "表表\" does not exist.
  EXPECT_EQ(List({p + kHyo, out / "l.csv", kestrum::sfDir, kestrum::ocAbs, true}),
            (std::vector<std::string>{p + kHyo + kHyo}));
}

TEST(DirectoryWin32, DriveRootHasNoDotEntries) {
  const std::set<std::string> names = Names("C:\\");
  EXPECT_FALSE(names.empty());
  EXPECT_FALSE(names.contains("."));
  EXPECT_FALSE(names.contains(".."));
}

// Both ways of opening: the whole directory through its handle, and the
// search for the names a prefix's last component begins with. The codes are
// Wine's (8.0); a file given as a folder is an invalid name to it either way.
TEST(DirectoryWin32, OpenOfWhatIsNoDirectoryTellsTheSystemsCodeAndIsSkipped) {
  TTempDir tmp;
  WriteFile(tmp / "file", "x");
  struct TCase {
    std::string prefix;
    int error;
  };
  const TCase cases[] = {
      {tmp / "missing\\", ERROR_FILE_NOT_FOUND},
      {tmp / "file\\", ERROR_INVALID_NAME},
      {tmp / "missing\\sub\\", ERROR_PATH_NOT_FOUND},
      {tmp / "missing\\abc", ERROR_PATH_NOT_FOUND},
      {tmp / "file\\abc", ERROR_INVALID_NAME},
      {tmp.prefix() + std::string("a\0b\\", 4), ERROR_INVALID_NAME},
  };
  for (const TCase& c : cases) {
    TDirectory dir;
    EXPECT_FALSE(dir.Open(c.prefix)) << c.prefix;
    EXPECT_EQ(dir.Error(), c.error) << c.prefix;
    EXPECT_EQ(FailureOf(dir.Error()), TReadFailure::kSkip) << c.prefix;
    TNameBatch batch;
    EXPECT_FALSE(dir.Read(batch)) << c.prefix;
  }
}

// Opens `prefix` with `dir`, which reads no entry and tells no error, its
// identity `id`.
void ExpectOpensEmpty(TDirectory& dir, const std::string& prefix, const TDirId& id) {
  ASSERT_TRUE(dir.Open(prefix)) << prefix;
  EXPECT_EQ(dir.Error(), 0) << prefix;
  TNameBatch batch;
  EXPECT_FALSE(dir.Read(batch)) << prefix;
  EXPECT_TRUE(batch.Entries().empty()) << prefix;
  EXPECT_EQ(dir.Error(), 0) << prefix;
  EXPECT_EQ(dir.Id(), id) << prefix;
}

// A search that finds no name in a directory that exists opens, with no
// entries; its identity is its directory's, as that of any search.
TEST(DirectoryWin32, PrefixThatSelectsNoNameOpensWithNoEntries) {
  TTempDir tmp;
  MakeDir(tmp / "empty");
  WriteFile(tmp / "abc", "");
  struct TCase {
    std::string prefix;
    std::string dir;  // its directory
  };
  const TCase cases[] = {
      {tmp / "zzz", tmp.prefix()},
      {tmp / "empty\\zzz", tmp / "empty"},
      {tmp / "abcd", tmp.prefix()},
  };
  for (const TCase& c : cases) {
    TDirectory dir;
    ASSERT_NO_FATAL_FAILURE(ExpectOpensEmpty(dir, c.prefix, DirectoryId(c.dir)));
    TSearchRec rec;
    EXPECT_FALSE(dir.Next(rec)) << c.prefix;
  }
}

TEST(DirectoryWin32, FailureOfEachKindOfCode) {
  struct TCase {
    DWORD error;
    TReadFailure failure;
  };
  const TCase cases[] = {
      {ERROR_SUCCESS, TReadFailure::kNone},
      {ERROR_ACCESS_DENIED, TReadFailure::kSkip},
      {ERROR_FILE_NOT_FOUND, TReadFailure::kSkip},
      {ERROR_PATH_NOT_FOUND, TReadFailure::kSkip},
      {ERROR_DIRECTORY, TReadFailure::kSkip},
      {ERROR_INVALID_NAME, TReadFailure::kSkip},
      {ERROR_DELETE_PENDING, TReadFailure::kSkip},
      {ERROR_CANT_RESOLVE_FILENAME, TReadFailure::kSkip},
      {ERROR_TOO_MANY_OPEN_FILES, TReadFailure::kShortOfResources},
      {ERROR_NOT_ENOUGH_MEMORY, TReadFailure::kShortOfResources},
      {ERROR_OUTOFMEMORY, TReadFailure::kShortOfResources},
      {ERROR_NO_SYSTEM_RESOURCES, TReadFailure::kShortOfResources},
      {ERROR_NETNAME_DELETED, TReadFailure::kFail},
      {ERROR_UNEXP_NET_ERR, TReadFailure::kFail},
      {ERROR_BAD_NETPATH, TReadFailure::kFail},
      {ERROR_BAD_NET_NAME, TReadFailure::kFail},
      {ERROR_NETWORK_UNREACHABLE, TReadFailure::kFail},
      {ERROR_SEM_TIMEOUT, TReadFailure::kFail},
      {ERROR_DEV_NOT_EXIST, TReadFailure::kFail},
      {ERROR_IO_DEVICE, TReadFailure::kFail},
      {ERROR_NOT_READY, TReadFailure::kFail},
      {ERROR_CRC, TReadFailure::kFail},
      {ERROR_NOACCESS, TReadFailure::kFail},     // Wine's for a Linux EIO
      {ERROR_GEN_FAILURE, TReadFailure::kFail},  // Wine's for ENOTCONN, ESTALE, ETIMEDOUT
  };
  for (const TCase& c : cases) EXPECT_EQ(FailureOf(static_cast<int>(c.error)), c.failure) << c.error;
}

TEST(DirectoryWin32, ReasonIsTheSystemsTextWithoutItsLineEnd) {
  for (const int error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED}) {
    const std::string reason = ReasonOf(error);
    ASSERT_FALSE(reason.empty()) << error;
    EXPECT_NE(reason.back(), '\n') << error;
    EXPECT_NE(reason.back(), '\r') << error;
    EXPECT_EQ(reason.find("\r\n"), std::string::npos) << error;
  }
  // A code the system has no text for: "エラー" in code page 932, and the code.
  EXPECT_EQ(ReasonOf(0x2000FFFF), "\x83\x47\x83\x89\x81\x5b 536936447");
}

TEST(DirectoryWin32, PathsPastTheAnsiLimitAreWalked) {
  TTempDir tree;
  TTempDir out;
  const std::string component(60, 'n');
  std::string relative;
  std::wstring wide = test::LongWide(tree.prefix()) + L"\\";
  while (tree.prefix().size() + relative.size() <= 2 * MAX_PATH) {
    relative += component + "\\";
    wide += Wide(component) + L"\\";
    MakeDirW(wide);
  }
  WriteFileW(wide + L"deep file");
  const std::vector<std::string> lines = List({tree.prefix(), out / "l.csv", kestrum::sfDir, kestrum::ocAbs, true});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "\"" + tree.prefix() + relative + "deep file\"");
  // The deep directory also opens by its long prefix on its own.
  EXPECT_EQ(Names(tree.prefix() + relative), (std::set<std::string>{".", "..", "deep file"}));
}

TEST(DirectoryWin32, DirectoriesNamedOutsideTheCodePageAreWalked) {
  TTempDir tree;
  TTempDir out;
  // A snowman and a hangul syllable are not in code page 932: both names
  // come from the ANSI functions as "a?", and each directory is read once.
  const std::wstring root = Wide(tree.prefix());
  MakeDirW(root + L"a\u2603");
  WriteFileW(root + L"a\u2603\\snow.txt");
  MakeDirW(root + L"a\uAC00");
  WriteFileW(root + L"a\uAC00\\hangul.txt");
  MakeDirW(root + L"a\uAC00\\inner");
  WriteFileW(root + L"a\uAC00\\inner\\deeper.txt");
  // "é" comes from the ANSI functions as its look-alike "e", the name of
  // another directory here: each is read by its own name.
  MakeDirW(root + L"caf\u00e9");
  WriteFileW(root + L"caf\u00e9\\accent.txt");
  MakeDirW(root + L"cafe");
  WriteFileW(root + L"cafe\\plain.txt");
  const std::string p = tree.prefix();
  EXPECT_EQ(Sorted(List({p, out / "l.csv", kestrum::sfDir, kestrum::ocAbs, true})),
            Sorted({p + "a?", p + "a?", p + "a?\\inner", p + "a?\\inner\\deeper.txt", p + "a?\\snow.txt",
                    p + "a?\\hangul.txt", p + "cafe", p + "cafe", p + "cafe\\accent.txt", p + "cafe\\plain.txt"}));
}

// The entry `name` that `dir` reads, into `batch`; null when it has none.
const TDirEntry* FindEntry(TDirectory& dir, TNameBatch& batch, std::string_view name) {
  while (dir.Read(batch)) {
    for (const TDirEntry& entry : batch.Entries()) {
      if (entry.Name == name) return &entry;
    }
  }
  return nullptr;
}

// Folders for the identity tests: a plain one, one named outside the code
// page (read by its exact path), and a chain whose deepest folder's path is
// past the ANSI functions' limit.
struct TIdentityTree {
  TTempDir tmp;
  std::wstring wide = test::LongWide(tmp.prefix()) + L"\\";  // the folder's "\\?\" path
  std::string deep = tmp.prefix();                            // the deepest folder's prefix
  std::wstring deep_wide = wide;
  std::string deep_parent;

  TIdentityTree() {
    MakeDir(tmp / "plain");
    MakeDirW(wide + L"a\u2603");
    while (deep.size() <= MAX_PATH) {
      deep_parent = deep;
      deep += std::string(60, 'n') + "\\";
      deep_wide += std::wstring(60, L'n') + L"\\";
      MakeDirW(deep_wide);
    }
  }

  // The exact path of the folder named outside the code page, as its entry tells it.
  std::string SnowmanExactPath() const {
    TDirectory dir;
    TNameBatch batch;
    EXPECT_TRUE(dir.Open(tmp.prefix()));
    const TDirEntry* const entry = FindEntry(dir, batch, "a?");
    EXPECT_NE(entry, nullptr);
    return entry != nullptr ? dir.ExactPath(*entry) : std::string();
  }
};

TEST(DirectoryWin32, OpenedDirectoryHasTheIdentityItsPathHas) {
  const TIdentityTree tree;
  const TTempDir& tmp = tree.tmp;
  struct TCase {
    std::string prefix, exact;
    std::wstring path;  // "\\?\" form
  };
  const TCase cases[] = {
      {tmp / "plain\\", "", tree.wide + L"plain\\"},
      {tmp / "a?\\", tree.SnowmanExactPath(), tree.wide + L"a\u2603\\"},
      {tree.deep, "", tree.deep_wide},
      {"C:\\", "", L"\\\\?\\C:\\"},
      // Names selected by their beginning: the identity is their directory's.
      {tmp / "pla", "", tree.wide},
  };
  for (const TCase& c : cases) {
    TDirectory dir;
    ASSERT_TRUE(dir.Open(c.prefix, std::nullopt, c.exact)) << c.prefix;
    TNameBatch batch;
    EXPECT_TRUE(dir.Read(batch)) << c.prefix;
    EXPECT_EQ(dir.Id(), DirectoryId(c.path)) << c.prefix;
  }
}

// The directories in the one at `prefix` whose entries tell an identity,
// each checked against the identity it has when opened; those that cannot be
// opened (a system folder the user may not read) are left out.
std::set<std::string> EntriesTellingTheirIdentity(const std::string& prefix) {
  std::set<std::string> told;
  TDirectory dir;
  EXPECT_TRUE(dir.Open(prefix)) << prefix;
  TNameBatch batch;
  while (dir.Read(batch)) {
    for (const TDirEntry& entry : batch.Entries()) {
      if (entry.Name == "." || entry.Name == "..") continue;
      TSearchRec rec;
      TLeadsTo leads_to;
      EXPECT_TRUE(dir.Facts(entry, TWantedFacts::kAll, rec, &leads_to));
      if (!leads_to.id) continue;
      const std::string name(entry.Name);
      TDirectory opened;
      if (!opened.Open(prefix + name + "\\", std::nullopt, dir.ExactPath(entry))) continue;
      EXPECT_EQ(*leads_to.id, opened.Id()) << prefix << name;
      told.insert(name);
    }
  }
  return told;
}

TEST(DirectoryWin32, DirectoryEntryTellsTheIdentityOfTheDirectoryItLeadsTo) {
  const TIdentityTree tree;
  WriteFile(tree.tmp / "file", "");
  const std::string n60(60, 'n');
  EXPECT_EQ(EntriesTellingTheirIdentity(tree.tmp.prefix()), (std::set<std::string>{"plain", "a?", n60}));
  // The entry of a folder past the ANSI functions' limit.
  EXPECT_EQ(EntriesTellingTheirIdentity(tree.deep_parent), (std::set<std::string>{n60}));
  EXPECT_FALSE(EntriesTellingTheirIdentity("C:\\").empty());
  // Names selected by their beginning come from the system's search, which tells no file index.
  EXPECT_EQ(EntriesTellingTheirIdentity(tree.tmp / "pla"), (std::set<std::string>{}));
}

TEST(DirectoryWin32, IdentityIsTheSameInAnyCase) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  EXPECT_EQ(IdOf(tmp / "REAL\\"), IdOf(tmp / "real\\"));
}

// Whether the tests run under Wine.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine, runs the Linux program `program` with `args` in `folder` and
// waits, at most ten seconds, until `done` holds (Wine starts a Linux
// program but cannot wait for it). False elsewhere, or when `done` never held.
template <typename TDone>
bool RunLinuxProgram(const std::string& folder, const std::string& program, std::string args, TDone done) {
  if (!UnderWine()) return false;
  const std::string exe = "Z:" + program;
  std::string command = program + " " + args;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 1000 && !done(); ++i) Sleep(10);
  return done();
}

// Wine's Linux path of the folder `path`, ending in "/"; empty when it tells none.
std::string UnixPath(const std::string& path) {
  using TUnixName = char*(CDECL*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return {};
  char* const name = unix_name(Wide(path).c_str());
  if (name == nullptr) return {};
  std::string unix_path = name;
  HeapFree(GetProcessHeap(), 0, name);
  if (unix_path.empty() || unix_path.back() != '/') unix_path += '/';
  return unix_path;
}

// Makes `name` in `folder` a link to the directory `target` (relative to
// `folder`, "/" between its names): through the system where it makes links;
// under Wine, which makes none, as a link of the Linux file system below it.
bool MakeDirectoryLink(const std::string& folder, const std::string& target, const std::string& name) {
  const std::string path = folder + name;
  std::string windows_target = target;
  std::replace(windows_target.begin(), windows_target.end(), '/', '\\');
  if (CreateSymbolicLinkA(path.c_str(), windows_target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && test::Exists(path)) {
    return true;
  }
  return RunLinuxProgram(folder, "/bin/ln", "-s " + target + " " + name, [&] { return test::Exists(path); });
}

// Directory links in `folder`, made by MakeDirectoryLink and removed when
// this goes. Under Wine, whose RemoveDirectoryA removes the directory that a
// link leads to (when empty), not the link, Linux removes them; a marker
// file, removed last, tells when it is done.
class TDirectoryLinks {
 public:
  explicit TDirectoryLinks(std::string folder) : folder_(std::move(folder)) {}
  TDirectoryLinks(const TDirectoryLinks&) = delete;
  TDirectoryLinks& operator=(const TDirectoryLinks&) = delete;

  ~TDirectoryLinks() {
    if (made_.empty()) return;
    if (!UnderWine()) {
      for (std::string path : made_) {
        std::replace(path.begin(), path.end(), '/', '\\');
        EXPECT_TRUE(RemoveDirectoryA((folder_ + path).c_str())) << path;
      }
      return;
    }
    const std::string marker = "links-removed";
    WriteFile(folder_ + marker, "");
    std::string args = "-f";
    for (const std::string& path : made_) args += " " + path;
    EXPECT_TRUE(RunLinuxProgram(folder_, "/bin/rm", args + " " + marker, [&] { return !test::Exists(folder_ + marker); }));
  }

  // Makes `name` in `dir` (relative to the folder: empty, or ending in "/") a link to `target` (relative to `dir`).
  bool Make(const std::string& dir, const std::string& target, const std::string& name) {
    std::string windows_dir = folder_ + dir;
    std::replace(windows_dir.begin(), windows_dir.end(), '/', '\\');
    if (!MakeDirectoryLink(windows_dir, target, name)) return false;
    made_.push_back(dir + name);
    return true;
  }

 private:
  std::string folder_;
  std::vector<std::string> made_;
};

// A drive letter given to a folder while this lives, as "X:"; empty when none
// could be. Windows gives one to the session; under Wine, whose files take
// their drives from the prefix's dosdevices folder only, a link there does.
class TDriveLetter {
 public:
  explicit TDriveLetter(const std::string& folder) : folder_(folder) {
    for (char c = 'Q'; c <= 'Y' && letter_.empty(); ++c) {
      const std::string drive = std::string(1, c) + ":";
      if (!Reached(drive) && Give(drive)) letter_ = drive;
    }
  }
  TDriveLetter(const TDriveLetter&) = delete;
  TDriveLetter& operator=(const TDriveLetter&) = delete;

  ~TDriveLetter() {
    if (letter_.empty()) return;
    if (UnderWine()) {
      EXPECT_TRUE(RunLinuxProgram(folder_, "/bin/rm", "-f " + link_, [&] { return !Reached(letter_); }));
    } else {
      EXPECT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, letter_.c_str(),
                                   folder_.c_str()))
          << GetLastError();
    }
  }

  const std::string& letter() const { return letter_; }

 private:
  static bool Reached(const std::string& drive) {
    return GetFileAttributesA((drive + "\\").c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool Give(const std::string& drive) {
    if (!UnderWine()) return DefineDosDeviceA(0, drive.c_str(), folder_.c_str()) && Reached(drive);
    const std::string folder = UnixPath(folder_);
    const std::string c = UnixPath("C:\\");
    if (folder.empty() || c.empty()) return false;
    // The prefix holds drive_c and dosdevices side by side; C: leads to either.
    link_ = c + "../dosdevices/" + static_cast<char>(drive[0] - 'A' + 'a') + ":";
    return RunLinuxProgram(folder_, "/bin/ln", "-s " + folder + " " + link_, [&] { return Reached(drive); });
  }

  std::string folder_;
  std::string letter_;
  std::string link_;  // under Wine: the link in dosdevices
};

// A drive whose root holds nothing: its listing, and a prefix there that
// selects nothing, open with no entries.
TEST(DirectoryWin32, EmptyDriveRootOpensWithNoEntries) {
  TTempDir tmp;
  MakeDir(tmp / "drive");
  const TDriveLetter drive(tmp / "drive");
  if (drive.letter().empty()) GTEST_SKIP() << "no drive letter could be given to a folder";
  for (const std::string& prefix : {drive.letter() + "\\", drive.letter() + "\\zzz"}) {
    TDirectory dir;
    ExpectOpensEmpty(dir, prefix, DirectoryId(tmp / "drive"));
  }
}

// Wine 8.0 shows a Linux link to a directory as a directory that is a
// reparse point, without a reparse tag (0).
TEST(DirectoryWin32, LinkToADirectoryIsToldAsOneWithADirectorysAttributes) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  WriteFile(tmp / "file", "");
  TDirectoryLinks made(tmp.prefix());
  if (!made.Make("", "real", "alias")) GTEST_SKIP() << "no directory links made here";
  TDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.prefix()));
  using TSeen = std::tuple<std::uint32_t, bool, std::optional<TDirId>>;  // Attr, TLeadsTo
  std::map<std::string, TSeen> seen;
  TNameBatch batch;
  while (dir.Read(batch)) {
    for (const TDirEntry& entry : batch.Entries()) {
      TSearchRec rec;
      TLeadsTo leads_to;
      ASSERT_TRUE(dir.Facts(entry, TWantedFacts::kAll, rec, &leads_to)) << entry.Name;
      seen[std::string(entry.Name)] = {rec.Attr, leads_to.link, leads_to.id};
    }
  }
  seen.erase(".");
  seen.erase("..");
  // A link's file index is its own, not its target's: it tells no identity.
  EXPECT_EQ(seen, (std::map<std::string, TSeen>{
                      {"real", {faDirectory, false, IdOf(tmp / "real\\")}},
                      {"alias", {faDirectory, true, std::nullopt}},
                      {"file", {0, false, std::nullopt}},
                  }));
}

TEST(DirectoryWin32, LinkedDirectoryLiesInTheTreeHoldsItsRootOrLiesOutside) {
  TTempDir tmp;
  for (const char* name : {"tree", "tree/sub", "tree/x", "other", "tree-next", "doomed"}) MakeDir(tmp / name);
  struct TLink {
    std::string folder, target, name;
  };
  const TLink links[] = {
      {"tree/", "sub", "in"},
      {"tree/", "x", "ex"},
      {"tree/", "../other", "out"},
      {"tree/", "../tree-next", "next"},
      {"tree/", "../doomed", "gone"},
      {"tree/sub/", "..", "up"},
      {"tree/sub/", "../..", "top"},
  };
  TDirectoryLinks made(tmp.prefix());
  for (const TLink& link : links) {
    if (!made.Make(link.folder, link.target, link.name)) GTEST_SKIP() << "no directory links made here";
  }
  struct TCase {
    std::string folder, name, root;
    TWithin within;
  };
  const TCase cases[] = {
      {"tree/", "in", "tree/", TWithin::kInside},
      {"tree/sub/", "up", "tree/", TWithin::kHoldsRoot},
      {"tree/sub/", "top", "tree/", TWithin::kHoldsRoot},  // the root's parent
      {"tree/", "out", "tree/", TWithin::kOutside},
      {"tree/", "next", "tree/", TWithin::kOutside},  // its path only begins as the root's does
      // A root that selects the names beginning with "S", in any case.
      {"tree/", "in", "tree/S", TWithin::kInside},
      {"tree/", "ex", "tree/S", TWithin::kOutside},
      {"tree/sub/", "up", "tree/S", TWithin::kHoldsRoot},
      // A root reached through a link is the directory it leads to.
      {"tree/", "in", "tree/in/", TWithin::kHoldsRoot},
      {"tree/", "ex", "tree/in/", TWithin::kOutside},
      // A root that cannot be read tells nothing.
      {"tree/", "in", "missing/", TWithin::kOutside},
  };
  for (const TCase& c : cases) {
    TDirectory dir;
    TNameBatch batch;
    ASSERT_TRUE(dir.Open(tmp / c.folder)) << c.folder;
    const TDirEntry* const entry = FindEntry(dir, batch, c.name);
    ASSERT_NE(entry, nullptr) << c.folder << c.name;
    EXPECT_EQ(dir.Where(*entry, ListedTree(tmp / c.root)), c.within) << c.folder << c.name << " against " << c.root;
  }
  {
    // A link whose directory went after it was read leads nowhere that can be told.
    TDirectory dir;
    TNameBatch batch;
    ASSERT_TRUE(dir.Open(tmp / "tree\\"));
    const TDirEntry* const entry = FindEntry(dir, batch, "gone");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(RemoveDirectoryA((tmp / "doomed").c_str()));
    EXPECT_EQ(dir.Where(*entry, ListedTree(tmp / "tree\\")), TWithin::kOutside);
  }
}

// Where each link leads decides whether the walk enters it: into the tree,
// to the root or to a folder that holds it, never; out of the tree, once, by
// the first link to it; from there back into the tree, never.
TEST(DirectoryWin32, WalkEntersLinksOnlyOutOfTheTreeAndOnlyOnce) {
  TTempDir tmp;
  TTempDir out;
  for (const char* name : {"root", "root/a", "root/b", "outside"}) MakeDir(tmp / name);
  WriteFile(tmp / "root/a/f", "");
  WriteFile(tmp / "outside/o.txt", "");
  const struct {
    std::string folder, target, name;
  } links[] = {
      {"root/a/", "..", "up"},           {"root/a/", ".", "here"},
      {"root/b/", "../a", "side"},       {"root/b/", "../..", "parent"},
      {"root/", "../outside", "out"},    {"root/b/", "../../outside", "out-again"},  // a level below the first
      {"outside/", "../root/a", "back"},
  };
  TDirectoryLinks made(tmp.prefix());
  for (const auto& link : links) {
    if (!made.Make(link.folder, link.target, link.name)) GTEST_SKIP() << "no directory links made here";
  }
  const std::string r = tmp / "root\\";
  EXPECT_EQ(Sorted(List({r, out / "l.csv", kestrum::sfDir, kestrum::ocAbs, true})),
            Sorted({r + "a", r + "a\\f", r + "a\\here", r + "a\\up", r + "b", r + "b\\out-again", r + "b\\parent",
                    r + "b\\side", r + "out", r + "out\\back", r + "out\\o.txt"}));
}

// The Linux path `path` as Wine's Z: drive (the Linux root) names it.
std::string OnDriveZ(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// Why the Linux latency_fs cannot be mounted from here, for GTEST_SKIP();
// empty when it can.
std::string LatencyMountUnavailable() {
  if (!UnderWine()) return "the Linux latency_fs is started only under Wine";
  // The Linux build's latency_fs (tests/latency_fs.cpp), where tests/CMakeLists.txt expects it.
  const std::string daemon = KESTRUM_LINUX_LATENCY_FS;
  if (daemon.empty() || !test::Exists(OnDriveZ(daemon))) {
    return "the Linux latency_fs is not built at '" + daemon +
           "' (cmake --preset release && cmake --build --preset release --target latency_fs)";
  }
  // /proc/self is the Wine server's, which runs as the user of the tests.
  if (test::ReadFile("Z:\\proc\\self\\status").find("\nUid:\t0\t") == std::string::npos) {
    return "mounting latency_fs for every user (allow_other) needs root";
  }
  const HANDLE fuse = CreateFileA("Z:\\dev\\fuse", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (fuse == INVALID_HANDLE_VALUE) return "no usable /dev/fuse (error " + std::to_string(GetLastError()) + ")";
  CloseHandle(fuse);
  return "";
}

// The folder "source\" of `work` seen through the Linux latency_fs, which
// Wine starts, at the folder "mount\" of `work`, listed through Wine's Z:
// drive: every call answered at once, and `options` more of its -o options
// ("fail=sub:opendir:5"). Mounted once `shown`, an entry of the source, is
// seen there. When this goes it is unmounted (detached when busy, its daemon
// then killed) and the daemon's end waited for. The daemon runs in the
// foreground under a shell that leaves its status in "daemon.end" of
// `work`: Wine can start a Linux program but cannot wait for it. Check
// LatencyMountUnavailable() first.
class TWineLatencyMount {
 public:
  TWineLatencyMount(const TTempDir& work, const std::string& options, const std::string& shown)
      : work_(work.prefix()) {
    const std::string unix_work = UnixPath(work_);
    if (unix_work.empty()) {
      ADD_FAILURE() << "Wine tells no Linux path of " << work_;
      return;
    }
    if (!test::IsDirectory(work / "mount")) MakeDir(work / "mount");
    // An earlier mount's.
    for (const char* file : {"daemon.err", "daemon.pid", "daemon.end"}) DeleteFileA((work / file).c_str());
    mount_ = unix_work + "mount";
    prefix_ = OnDriveZ(mount_) + "\\";
    const std::string script = "'" KESTRUM_LINUX_LATENCY_FS "' -f -o delay_us=0," + options + " '" + unix_work +
                               "source' '" + mount_ +
                               "' 2>daemon.err & echo $! >daemon.pid; wait $!; echo $? >daemon.end";
    const auto seen = [&] { return test::Exists(prefix_ + shown); };
    RunLinuxProgram(work_, "/bin/sh", "-c \"" + script + "\"", [&] { return seen() || Ended(); });
    if (!seen()) {
      const std::string err = work_ + "daemon.err";  // missing where the shell did not start
      ADD_FAILURE() << "latency_fs -o " << options << " did not mount " << mount_ << ": "
                    << (test::Exists(err) ? test::ReadFile(err) : std::string());
    }
  }
  TWineLatencyMount(const TWineLatencyMount&) = delete;
  TWineLatencyMount& operator=(const TWineLatencyMount&) = delete;

  ~TWineLatencyMount() {
    if (mount_.empty()) return;
    const std::string script = "/bin/umount '" + mount_ + "' || { /bin/umount -l '" + mount_ +
                               "'; kill -KILL $(cat daemon.pid); }";
    EXPECT_TRUE(RunLinuxProgram(work_, "/bin/sh", "-c \"" + script + "\"", [&] { return Ended(); }))
        << "latency_fs serving " << mount_ << " did not end";
  }

  // The mount as Wine names it, ending in "\".
  const std::string& prefix() const { return prefix_; }

 private:
  bool Ended() const { return test::Exists(work_ + "daemon.end"); }

  std::string work_;
  std::string mount_;   // its Linux path
  std::string prefix_;
};

// A Linux file system whose directory "sub" fails as chosen, listed through
// Wine's Z: drive: Wine (8.0) gives a failure to open it the same Windows
// code for the listing through its handle (a prefix ending in "\") and for
// the search (a prefix that selects names by their beginning), and that code
// decides whether the run fails naming it or skips it. A failure part-way
// through its entries Wine does not tell at all: it ends the directory there
// as at its end, and the entries after it are lost unseen.
TEST(DirectoryWin32, LinuxFailuresThroughWineFailTheRunOrSkipAsTheirCodesSay) {
  if (const std::string why = LatencyMountUnavailable(); !why.empty()) GTEST_SKIP() << why;
  TTempDir work;
  MakeDir(work / "source");
  MakeDir(work / "source/a");
  WriteFile(work / "source/a/f", "");
  MakeDir(work / "source/z");
  WriteFile(work / "source/z/last", "");
  MakeDir(work / "source/sub");
  // Far more names than one read of a directory (32 KiB here) holds.
  constexpr std::size_t kSubEntries = 2000;
  const std::string filler(100, 'n');
  for (std::size_t i = 0; i < kSubEntries; ++i) WriteFile(work / ("source/sub/" + std::to_string(i) + filler), "");
  struct TCase {
    const char* fail;  // the failure of sub
    DWORD error;       // Wine's code for opening sub either way; 0: it opens
    bool fails;        // the run fails naming sub; else it ends well
  };
  const TCase cases[] = {
      {"sub:opendir:13", ERROR_ACCESS_DENIED, false},  // EACCES: skipped
      {"sub:opendir:2", ERROR_INVALID_NAME, false},    // ENOENT, gone meanwhile: skipped
      {"sub:opendir:5", ERROR_NOACCESS, true},         // EIO
      {"sub:opendir:107", ERROR_GEN_FAILURE, true},    // ENOTCONN: the server is gone
      {"sub:readdir:5", 0, false},                     // EIO part-way: cut short unseen
  };
  for (const TCase& c : cases) {
    const TWineLatencyMount mount(work, std::string("fail=") + c.fail, "a");
    const std::string& m = mount.prefix();
    const std::string sub = m + "sub\\";
    for (const std::string& prefix : {sub, sub + "1"}) {
      TDirectory dir;
      if (c.error != 0) {
        EXPECT_FALSE(dir.Open(prefix)) << c.fail << " " << prefix;
        EXPECT_EQ(dir.Error(), static_cast<int>(c.error)) << c.fail << " " << prefix;
        continue;
      }
      ASSERT_TRUE(dir.Open(prefix)) << c.fail << " " << prefix;
      std::size_t read = 0;
      TNameBatch batch;
      while (dir.Read(batch)) read += batch.Entries().size();
      EXPECT_EQ(dir.Error(), 0) << c.fail << " " << prefix;
      // Names beginning with "1": 1111 of them.
      EXPECT_LT(read, prefix == sub ? kSubEntries : 1111u) << c.fail << " " << prefix;
    }
    std::vector<std::string> lines;
    const std::string failure =
        test::FailureOf([&] { lines = List({m, work / "l.csv", test::kAllKinds, kestrum::ocAbs, true}); });
    if (c.fails) {
      EXPECT_EQ(failure, "ディレクトリ " + sub + " を読めません: " + ReasonOf(static_cast<int>(c.error)))
          << c.fail;
      continue;
    }
    EXPECT_EQ(failure, "") << c.fail;
    std::vector<std::string> others;
    std::size_t in_sub = 0;
    for (const std::string& line : lines) {
      if (line.starts_with(sub)) {
        ++in_sub;
      } else {
        others.push_back(line);
      }
    }
    EXPECT_EQ(Sorted(others), Sorted({m + "a", m + "a\\f", m + "sub", m + "z", m + "z\\last"})) << c.fail;
    if (c.error != 0) {
      EXPECT_EQ(in_sub, 0u) << c.fail;
    } else {
      EXPECT_GT(in_sub, 0u) << c.fail;
      EXPECT_LT(in_sub, kSubEntries) << c.fail;
    }
  }
}

// This program's entry of its import address table for `name` of `dll`,
// through which its calls of that function go; null when it imports none.
void* ImportEntry(const char* dll, const char* name) {
  auto* const base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), dll) != 0) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* const by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) == 0) return &entries->u1.Function;
    }
  }
  return nullptr;
}

// A file system that refuses to list a directory through its handle (older
// network redirectors, some third-party file systems), stood in for while
// this lives by this program's import of GetFileInformationByHandleEx: a
// directory listing is refused with `error`, on its first call where
// `first`, else on every later one. Wine (8.0) has no such file system: it
// refuses that listing only for a handle that is no directory
// (ERROR_INVALID_PARAMETER), whose search fails as well.
class TRefusedListing {
 public:
  TRefusedListing(DWORD error, bool first) : entry_(ImportEntry("kernel32.dll", "GetFileInformationByHandleEx")) {
    if (entry_ == nullptr) {
      ADD_FAILURE() << "no import of GetFileInformationByHandleEx";
      return;
    }
    std::memcpy(&real_, entry_, sizeof real_);
    error_ = error;
    first_ = first;
    refused_ = 0;
    Point(&Refuse);
  }
  TRefusedListing(const TRefusedListing&) = delete;
  TRefusedListing& operator=(const TRefusedListing&) = delete;
  ~TRefusedListing() {
    if (entry_ != nullptr) Point(real_);
  }

  // How many listing calls were refused.
  static unsigned refused() { return refused_; }

 private:
  using TGetInformation = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

  static BOOL WINAPI Refuse(HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, LPVOID buffer, DWORD size) {
    if ((what == FileIdBothDirectoryRestartInfo && first_) || (what == FileIdBothDirectoryInfo && !first_)) {
      ++refused_;
      SetLastError(error_);
      return FALSE;
    }
    return real_(h, what, buffer, size);
  }

  // Makes the import entry lead to `function`.
  void Point(TGetInformation function) {
    static_assert(sizeof function == sizeof(IMAGE_THUNK_DATA));
    DWORD was = 0;
    ASSERT_TRUE(VirtualProtect(entry_, sizeof function, PAGE_READWRITE, &was)) << GetLastError();
    std::memcpy(entry_, &function, sizeof function);
    VirtualProtect(entry_, sizeof function, was, &was);
  }

  void* entry_;
  static inline TGetInformation real_ = nullptr;
  static inline std::atomic<DWORD> error_{0};
  static inline std::atomic<bool> first_{true};
  static inline std::atomic<unsigned> refused_{0};
};

// Each code that says the listing is refused: the directory is searched
// instead, and tells the same entries with the same facts; its identity is
// read by its path, and its directories' entries tell none, as a search's.
TEST(DirectoryWin32, DirectoryWhoseListingIsRefusedIsSearchedInstead) {
  TTempDir tmp;
  TTempDir out;
  WriteFile(tmp / "file", "12345");
  WriteFile(tmp / "hidden", "");
  SetAttributes(tmp / "hidden", FILE_ATTRIBUTE_HIDDEN);
  WriteFile(tmp / "表.txt", "ab");
  MakeDir(tmp / "dir");
  WriteFile(tmp / "dir/inner", "abc");
  // Read by its exact name: the ANSI functions give it as "a?".
  MakeDirW(Wide(tmp.prefix()) + L"a\u2603");
  WriteFileW(Wide(tmp.prefix()) + L"a\u2603\\snow.txt");
  const std::map<std::string, TFacts> entries = Entries(tmp.prefix());
  const std::set<std::string> drive_root = Names("C:\\");
  const std::vector<std::string> lines = List({tmp.prefix(), out / "l.csv", test::kAllKinds, kestrum::ocAll, true});
  ASSERT_EQ(lines.size(), 7u);
  const DWORD refusals[] = {ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION};
  for (const DWORD error : refusals) {
    const TRefusedListing refused(error, true);
    EXPECT_EQ(Entries(tmp.prefix()), entries) << error;
    EXPECT_EQ(Names("C:\\"), drive_root) << error;
    EXPECT_EQ(List({tmp.prefix(), out / "l.csv", test::kAllKinds, kestrum::ocAll, true}), lines) << error;
    EXPECT_GT(TRefusedListing::refused(), 0u) << error;
    TDirectory dir;
    TNameBatch batch;
    ASSERT_TRUE(dir.Open(tmp.prefix())) << error;
    const TDirEntry* const entry = FindEntry(dir, batch, "dir");
    ASSERT_NE(entry, nullptr) << error;
    TSearchRec rec;
    TLeadsTo leads_to;
    EXPECT_TRUE(dir.Facts(*entry, TWantedFacts::kAll, rec, &leads_to)) << error;
    EXPECT_FALSE(leads_to.id) << error;
    EXPECT_EQ(dir.Id(), DirectoryId(tmp.prefix())) << error;
  }
}

// Refused part-way, after the listing's first call gave entries: no search
// could go on from there, and the run fails naming the directory.
TEST(DirectoryWin32, ListingRefusedPartWayFailsTheRun) {
  TTempDir tmp;
  TTempDir out;
  WriteFile(tmp / "file", "");
  const TRefusedListing refused(ERROR_INVALID_PARAMETER, false);
  TDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.prefix()));
  TNameBatch batch;
  std::set<std::string> names;
  while (dir.Read(batch)) {
    for (const TDirEntry& entry : batch.Entries()) names.insert(std::string(entry.Name));
  }
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "file"}));
  EXPECT_EQ(dir.Error(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(FailureOf(dir.Error()), TReadFailure::kFail);
  EXPECT_EQ(test::FailureOf([&] { RunListing({tmp.prefix(), out / "l.csv", test::kAllKinds, kestrum::ocAll, true}); }),
            "ディレクトリ " + tmp.prefix() + " を読めません: " + ReasonOf(ERROR_INVALID_PARAMETER));
}

TEST(DirectoryWin32, ThreadTimesAreTheCallingThreadsOwn) {
  const TThreadTimes before = ThisThreadTimes();
  EXPECT_EQ(before.runnable, 0);  // Windows does not tell it
  // A second thread works until its own time is well past this one's; ten
  // seconds of the process's time end it where its time never grows.
  const double process_before = ProcessCpuSeconds();
  double worker = 0;
  std::thread([&] {
    volatile unsigned long sink = 0;
    while ((worker = ThisThreadTimes().cpu) < before.cpu + 0.1 && ProcessCpuSeconds() < process_before + 10) {
      for (int i = 0; i < 100000; ++i) sink = sink + 1;
    }
  }).join();
  EXPECT_GE(worker, before.cpu + 0.1);
  EXPECT_LT(ThisThreadTimes().cpu, worker);
}

TEST(DirectoryWin32, UsableCoresFollowTheAffinityMask) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(std::popcount(process)));
  const DWORD_PTR first = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), first));
  EXPECT_EQ(UsableCores(), 1u);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
}

}  // namespace
}  // namespace kestrum::platform
