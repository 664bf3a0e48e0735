/*
 * Windows versions of the test helpers. TTempDir makes a uniquely named folder under the user's
 * temp path and removes it on destruction. Small file, attribute and time helpers each open their
 * own handle, close it before returning, and report failures through ADD_FAILURE instead of
 * stopping the test. Tree removal goes RemoveTree → LongWide → RemoveWide, which recurses through
 * "\\?\" wide paths while keeping a stack of the identities of the directories it is inside.
 * IconImages walks an icon group resource to find its RT_ICON images.
 */
#include <windows.h>

#include "test_support_win32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "test_support.h"

namespace kestrum::test {
namespace {

// Must run before any other API call, or GetLastError reports that call's error instead.
std::string LastError() { return " (error " + std::to_string(GetLastError()) + ")"; }

// The identity of the directory at `path`; none when it cannot be opened.
std::optional<platform::TDirId> TryDirectoryId(const std::wstring& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory. The wide share mask lets
  // it open while other handles to the folder are open.
  const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(h, &info);
  // The error is kept across CloseHandle so that a caller's LastError reports the failed read, not
  // the close.
  const DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(error);
  if (!read) return std::nullopt;
  // The 64-bit index joins the two halves; for example, high 1 and low 5 give 0x100000005.
  return platform::TDirId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Removes the file or tree at `path` ("\\?\" form), read-only ones too;
// a directory that `above` (those it lies in) already holds is a link back
// and is not entered.
void RemoveWide(const std::wstring& path, std::vector<platform::TDirId>& above) {
  // The attributes are read before they are reset, so the directory bit is still known; clearing
  // read-only is what lets the delete succeed.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  if (RemoveDirectoryW(path.c_str())) return;  // empty, or a link the system removes
  const platform::TDirId id = TryDirectoryId(path).value_or(platform::TDirId{});
  // A directory already on the chain being walked is a link back to an ancestor; entering it would
  // recurse without end.
  if (std::find(above.begin(), above.end(), id) != above.end()) return;
  // Pushed before enumerating and popped after, so `above` holds just the chain of directories
  // currently open in the recursion.
  above.push_back(id);
  WIN32_FIND_DATAW data{};
  // "\\*" lists every entry, including "." and "..", which are skipped below.
  const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") RemoveWide(path + L"\\" + name, above);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  above.pop_back();
  // The children are gone by now, so the folder is empty; a failure here is ignored.
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TTempDir::TTempDir() {
  char base[MAX_PATH + 1];
  // GetTempPathA returns the path with its trailing backslash. A result above MAX_PATH is the size
  // it would need.
  const DWORD n = GetTempPathA(sizeof base, base);
  if (n == 0 || n > MAX_PATH) ADD_FAILURE() << "GetTempPathA" << LastError();
  // The counter is shared by every TTempDir in the process, so each one tries new names; for
  // example, base "C:\Temp\", pid 7 and serial 0 give "C:\Temp\kestrum-test-7-0".
  static unsigned serial = 0;
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string path = std::string(base) + "kestrum-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(serial++);
    // When creation fails, for example because the name exists, the next serial is tried, up to
    // 1000 times.
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      // The trailing backslash lets operator/ and EntryNames append names directly.
      prefix_ = path + "\\";
      return;
    }
  }
  ADD_FAILURE() << "no temporary folder" << LastError();
}

// Windows removes no folder that is the process's current directory, which
// a file dialog makes of the folder it chose: the current directory leaves first.
TTempDir::~TTempDir() {
  char current[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof current, current);
  if (n > 0 && n <= MAX_PATH) {
    // The backslash is added so the folder itself and anything inside it match, while a sibling
    // such as "…-0x" does not. _strnicmp is used because Windows paths ignore case.
    const std::string inside = std::string(current, n) + "\\";
    if (_strnicmp(inside.c_str(), prefix_.c_str(), prefix_.size()) == 0) {
      // Searching from size()-2 skips prefix_'s own trailing backslash, leaving the parent;
      // "C:\Temp\k-7-0\" becomes "C:\Temp\".
      SetCurrentDirectoryA(prefix_.substr(0, prefix_.find_last_of('\\', prefix_.size() - 2) + 1).c_str());
    }
  }
  RemoveTree(prefix_);
}

std::string TTempDir::operator/(std::string_view relative) const {
  std::string path = prefix_ + std::string(relative);
  // Only the relative part is converted; "a/b.txt" becomes prefix_ + "a\\b.txt".
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(prefix_.size()), path.end(), '/', '\\');
  return path;
}

void WriteFile(const std::string& path, std::string_view content) {
  // CREATE_ALWAYS truncates an existing file. Share mode 0 keeps others out while it is written.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot create " << path << LastError();
    return;
  }
  DWORD written = 0;
  // Empty content skips WriteFile and leaves an empty file. A short write counts as a failure.
  if (!content.empty() && (!::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
                           written != content.size())) {
    ADD_FAILURE() << "cannot write " << path << LastError();
  }
  CloseHandle(file);
}

std::string ReadFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot read " << path << LastError();
    return {};
  }
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

void MakeDir(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) ADD_FAILURE() << "cannot make " << path << LastError();
}

void SetMTime(const std::string& path, long long unix_seconds) {
  // Backup semantics let this set the time of directories as well as files.
  const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << path << LastError();
    return;
  }
  // FILETIME counts 100 ns ticks, so seconds are multiplied by 10,000,000 and offset by
  // kUnixEpochFileTime; one second past it is 10,000,000 ticks past.
  const auto value = static_cast<unsigned long long>(unix_seconds * 10000000 + platform::kUnixEpochFileTime);
  const FILETIME time{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  // Only the last-write time is set; the null pointers leave creation and access times unchanged.
  if (!SetFileTime(file, nullptr, nullptr, &time)) ADD_FAILURE() << "cannot set the time of " << path << LastError();
  CloseHandle(file);
}

// The others before read-only: Wine keeps hidden and system in an extended
// attribute of the file, which a user who is not root cannot write once the
// file is read-only (and Wine then drops them without a failure).
void SetAttributes(const std::string& path, std::uint32_t attributes) {
  const DWORD others = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  // The first call is skipped when read-only is not asked for (others equals attributes) or is the
  // only bit (others is 0). For READONLY|HIDDEN, HIDDEN is set first, then both.
  if ((others != attributes && others != 0 && !SetFileAttributesA(path.c_str(), others)) ||
      !SetFileAttributesA(path.c_str(), attributes)) {
    ADD_FAILURE() << "cannot set attributes of " << path << LastError();
  }
}

// Any readable attributes count, whether for a file or a directory.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data{};
  // `dir` must end in a backslash, as TTempDir paths do. The names come in the order FindNextFileA
  // gives them, and a folder that cannot be listed gives none, without a failure.
  const HANDLE find = FindFirstFileA((dir + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

void RemoveFile(const std::string& path) {
  // Read-only is cleared first, or DeleteFileA fails; both results are ignored.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

void RemoveTree(const std::string& path) {
  std::vector<platform::TDirId> above;
  RemoveWide(LongWide(path), above);
}

std::wstring LongWide(const std::string& path) {
  // The first call measures and the second converts, so the buffer fits exactly.
  const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  // With no buffer, GetFullPathNameW returns the size including the terminator. Filled, it returns
  // the length without it, so the resize drops the null.
  full.resize(GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return L"\\\\?\\" + full;
}

platform::TDirId DirectoryId(const std::string& path) { return DirectoryId(LongWide(path)); }

platform::TDirId DirectoryId(const std::wstring& path) {
  const std::optional<platform::TDirId> id = TryDirectoryId(path);
  if (!id) ADD_FAILURE() << "cannot read the identity of " << path << LastError();
  return id.value_or(platform::TDirId{});
}

HICON TIconImage::MakeIcon() const {
  // The resource's bytes, which the system only reads.
  auto* const data = reinterpret_cast<BYTE*>(const_cast<char*>(Bytes.data()));
  // 0x00030000 is the format version CreateIconFromResourceEx requires. Width and Height ask for
  // the icon at the image's own size.
  return CreateIconFromResourceEx(data, static_cast<DWORD>(Bytes.size()), TRUE, 0x00030000, Width, Height,
                                  LR_DEFAULTCOLOR);
}

std::vector<TIconImage> IconImages(HMODULE module) {
  const HRSRC group = FindResourceA(module, "MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  const auto* const directory =
      group != nullptr ? static_cast<const BYTE*>(LockResource(LoadResource(module, group))) : nullptr;
  if (directory == nullptr) {
    ADD_FAILURE() << "no icon group MAINICON" << LastError();
    return {};
  }
  std::vector<TIconImage> images;
  // The group directory begins with two reserved and type WORDs, then the count at offset 4.
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  for (WORD i = 0; i < count; ++i) {
    // Entries are 14 bytes each from offset 6, so entry 2 starts at byte 34; the resource id sits
    // at entry offset 12.
    const BYTE* const entry = directory + 6 + 14 * i;  // width, height, colours, reserved, planes, bits, size, id
    const WORD id = *reinterpret_cast<const WORD*>(entry + 12);
    const HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));  // RT_ICON
    const auto* const data =
        image != nullptr ? static_cast<const char*>(LockResource(LoadResource(module, image))) : nullptr;
    if (data == nullptr) {
      ADD_FAILURE() << "no icon image " << id << LastError();
      // One missing image drops the images already collected as well.
      return {};
    }
    // A width or height byte of 0 means 256.
    images.push_back({entry[0] == 0 ? 256 : entry[0], entry[1] == 0 ? 256 : entry[1], entry[2],
                      std::string_view(data, SizeofResource(module, image))});
  }
  return images;
}

}  // namespace kestrum::test
