#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/file_time_win32.h"
#include "platform/local_text.h"

namespace kestrum::platform {

const char kPathSeparator = '\\';
const char kExampleDirectory[] = "C:\\WINDOWS\\";

namespace {

// What a batch holds of one entry, just before its name: its facts, whether
// it is a link to a directory, how many bytes of its exact (UTF-16) name come
// before them (0: none kept; 518 at most), and for a directory that is no
// link the file index that the enumeration told (0: none told).
struct TRecord {
  std::uint32_t attr;  // kUsedAttributes only
  std::uint16_t exact_bytes;
  bool link;
  std::uint64_t size;
  std::int64_t time;
  std::uint64_t file_index;
};

constexpr std::uint32_t kUsedAttributes = faReadOnly | faHidden | faSysFile | faDirectory;

std::uint64_t SizeOf(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// Whether a found directory is a link to one: a reparse point that stands
// for another place (symbolic link, junction, mount point), not one that
// only stores the directory's data elsewhere. `tag` is the reparse tag that
// the enumeration gives a reparse point (dwReserved0; EaSize of a directory
// listing's entry). Wine (8.0) shows a Linux symbolic link as a reparse point
// without a tag, in both: the tag 0, which Windows reserves and never gives.
bool IsLink(DWORD attr, DWORD tag) {
  if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return tag == IO_REPARSE_TAG_RESERVED_ZERO || IsReparseTagNameSurrogate(tag);
}

// UTF-16 text kept in a std::string as its bytes, and back.
std::string Bytes(std::wstring_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}
std::wstring FromBytes(std::string_view bytes) {
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  return text;
}

// Whether `text` begins with `start`, without regard to case, as the system compares names.
bool StartsWithAnyCase(std::wstring_view text, std::wstring_view start) {
  if (start.empty()) return true;
  if (text.size() < start.size()) return false;
  const int n = static_cast<int>(start.size());
  return CompareStringOrdinal(text.data(), n, start.data(), n, TRUE) == CSTR_EQUAL;
}

// `bytes` of the ANSI code page in UTF-16, as the ANSI functions take them.
std::wstring Wide(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), n);
  return text;
}

// A found name (at most MAX_PATH - 1 UTF-16 units) in the ANSI code page, as
// the ANSI functions give it; `exact` says whether the code page had every
// character. One conversion each way, into buffers on the stack: this runs
// for every entry.
std::string Ansi(std::wstring_view text, bool& exact) {
  exact = true;
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL lacks = FALSE;
  char bytes[3 * MAX_PATH];  // three bytes a unit at most
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes, sizeof bytes, nullptr, utf8 ? nullptr : &lacks);
  if (n <= 0) {
    exact = false;
    return {};
  }
  wchar_t back[MAX_PATH];
  const int m = MultiByteToWideChar(CP_ACP, 0, bytes, n, back, MAX_PATH);
  exact = !lacks && m == size && std::wmemcmp(back, text.data(), text.size()) == 0;
  return std::string(bytes, static_cast<std::size_t>(n));
}

// The directory part of a prefix: up to its last separator ("\" or "/",
// stepped by whole characters), or its drive ("C:"); empty for a bare name.
std::string_view DirectoryPart(std::string_view prefix) {
  const TCodePage& page = CurrentCodePage();
  std::size_t end = 0;
  for (std::size_t i = 0; i < prefix.size(); i += page.CharLength(prefix.substr(i))) {
    if (prefix[i] == '\\' || prefix[i] == '/') end = i + 1;
  }
  if (end == 0 && prefix.size() >= 2 && prefix[1] == ':') end = 2;
  return prefix.substr(0, end);
}

// The full path of the directory `dir` (a prefix's directory part) for the
// wide functions, past their usual length limit: "\\?\" form, ending in "\".
std::wstring LongPath(std::string_view dir) {
  std::wstring relative = Wide(dir);
  if (relative.empty() || relative.back() == L':') relative += L'.';
  if (relative.starts_with(L"\\\\?\\")) {
    if (relative.back() != L'\\') relative += L'\\';
    return relative;
  }
  const DWORD n = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(relative.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return {};
  full.resize(got);
  if (full.back() != L'\\') full += L'\\';
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The directory at `path` (a "\\?\" path) opened for its attributes; a
// volume's root keeps its "\", any other directory loses it. Invalid when it
// cannot be opened.
HANDLE OpenDirectory(std::wstring path) {
  if (path.size() > 7 && path.back() == L'\\') path.pop_back();
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Why `path` (a "\\?\" path ending in "\") is no directory that can be
// read: 0 when it is one, else the system's error (ERROR_DIRECTORY for a file).
DWORD DirectoryError(std::wstring path) {
  if (path.size() > 7 && path.back() == L'\\') path.pop_back();
  const DWORD attr = GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return GetLastError();
  return (attr & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

// The identity of the directory open as `h`; nothing when the system does not tell it.
std::optional<TDirId> IdOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return TDirId{info.dwVolumeSerialNumber, SizeOf(info.nFileIndexHigh, info.nFileIndexLow)};
}

// The identity of the directory at `path` (a "\\?\" path); nothing when it
// cannot be opened.
std::optional<TDirId> IdOfPath(const std::wstring& path) {
  const HANDLE h = OpenDirectory(path);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<TDirId> id = IdOfHandle(h);
  CloseHandle(h);
  return id;
}

// The path of the directory that the system reached for `path` (every link
// followed), in "\\?\" form, ending in "\"; empty when it cannot be told.
std::wstring FinalPath(const std::wstring& path) {
  const HANDLE h = OpenDirectory(path);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (n == 0 || n >= final.size()) return {};
  final.resize(n);
  if (final.back() != L'\\') final += L'\\';
  return final;
}

// The search for `pattern`, giving its first entry in `found`.
HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
  // Larger batches and no short names; before Windows 7 that is refused, and the standard form is kept from then on.
  static std::atomic<bool> standard{false};
  if (!standard.load(std::memory_order_relaxed)) {
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return find;
  }
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) {
    standard.store(true, std::memory_order_relaxed);
  }
  return find;
}

// Whether `error`, from the first call that lists a directory through its
// handle, says the file system has no such listing (older network
// redirectors, some third-party file systems): the directory is searched
// instead.
bool ListingRefused(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

}  // namespace

// Bytes of entries that one listing call of a whole directory asks for.
constexpr std::size_t kListingBytes = std::size_t{64} << 10;

// The open enumeration, by a search for a pattern or by a listing of the
// whole directory through its handle, and the entry it gave that the last
// batch had no room for.
struct TDirectory::TState {
  HANDLE find = INVALID_HANDLE_VALUE;     // the search
  HANDLE listed = INVALID_HANDLE_VALUE;   // the whole directory, read through this handle
  bool by_path = false;                   // read by its "\\?\" path, not by the prefix's pattern
  bool held = false;                      // the next entry is ready for a batch
  bool drive_root = false;                // listing a drive's root, whose "." and ".." the search leaves out
  bool empty = false;                     // opened with no name to give: no search or listing runs
  bool refused = false;                   // the file system refused the listing's first call
  std::wstring dir;                       // the directory, "\\?\" form, ending in "\"
  std::optional<TDirId> id;               // the listed directory's, read through its handle
  WIN32_FIND_DATAW found{};
  // The listing's last call's entries (8-byte aligned, as they must be),
  // kept through every Open, and the next one's place in them.
  std::unique_ptr<std::uint64_t[]> listing = std::make_unique_for_overwrite<std::uint64_t[]>(kListingBytes / 8);
  std::size_t listing_next = 0;
  bool listing_more = false;  // the last call's entries are not all taken
  // The next entry, as a batch takes it.
  std::string name;
  std::wstring exact;  // for a directory whose prefix would not say it
  TRecord record{};

  // Ready for another Open: nothing open, no entry held, the buffers kept.
  void Reset() {
    by_path = held = drive_root = empty = refused = listing_more = false;
    dir.clear();
    id.reset();
    listing_next = 0;
  }

  // Makes the entry `found_name` the next one: its name as the ANSI
  // functions give it, and for a directory its exact name where that name
  // (or the path to it) would not lead back to it. `tag` is its reparse tag,
  // `file_index` its file index (0: not told).
  void Hold(std::wstring_view found_name, DWORD attr, DWORD tag, std::uint64_t size, std::int64_t time,
            std::uint64_t file_index) {
    bool exact_name = true;
    name = Ansi(found_name, exact_name);
    const bool directory = attr & FILE_ATTRIBUTE_DIRECTORY;
    record.attr = attr & kUsedAttributes;
    record.size = directory ? 0 : size;
    record.time = time;
    record.link = directory && IsLink(attr, tag);
    record.file_index = directory && !record.link ? file_index : 0;
    exact.clear();
    if (directory && (by_path || !exact_name)) exact = found_name;
    held = true;
  }

  // The search's entry last found made the next one.
  void HoldFound() {
    Hold(found.cFileName, found.dwFileAttributes, found.dwReserved0, SizeOf(found.nFileSizeHigh, found.nFileSizeLow),
         FileTimeValue(found.ftLastWriteTime), 0);
  }

  // Starts the search for `pattern`, holding its first entry; 0 when it
  // started, else the system's error. A search that finds no name in the
  // directory `dir` (when known) opens empty: only where `dir` is no
  // directory that can be read does it fail, with that reason.
  DWORD Search(const std::wstring& pattern) {
    find = FindFirst(pattern, found);
    if (find != INVALID_HANDLE_VALUE) {
      HoldFound();
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) || dir.empty()) return error;
    const DWORD dir_error = DirectoryError(dir);
    empty = dir_error == ERROR_SUCCESS;
    return dir_error;
  }

  // Opens the directory `dir` for listing it whole, reads its identity
  // through the same handle, and holds its first entry (none in a drive's
  // root without entries); 0 when it opened, else the system's error. A
  // path that ends in "\" opens directories only: a file fails
  // (ERROR_INVALID_NAME under Wine), as its search would. Where the file
  // system refuses the listing's first call (ListingRefused), the directory
  // is searched for `pattern` instead, and told as a search tells it: its
  // identity read by its path, its entries' without file index.
  DWORD List(const std::wstring& pattern) {
    listed = CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (listed == INVALID_HANDLE_VALUE) return GetLastError();
    id = IdOfHandle(listed);
    // "\\?\X:\": the system's search leaves out "." and ".." there.
    drive_root = dir.size() == 7 && dir[5] == L':';
    if (ListNext(true)) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (!refused) return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
    CloseHandle(listed);
    listed = INVALID_HANDLE_VALUE;
    id.reset();
    drive_root = false;
    return Search(pattern);
  }

  // Holds the listing's next entry, from the directory's start when
  // `restart`; false at its end (ERROR_NO_MORE_FILES) or on a failure
  // (`refused` tells whether the first call was refused). Names
  // too long for the ANSI functions (MAX_PATH units and more) are left out,
  // as are "." and ".." where the system's search leaves them out.
  bool ListNext(bool restart = false) {
    auto* const bytes = reinterpret_cast<unsigned char*>(listing.get());
    while (true) {
      if (!listing_more) {
        const FILE_INFO_BY_HANDLE_CLASS what = restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
        if (!GetFileInformationByHandleEx(listed, what, bytes, kListingBytes)) {
          refused = restart && ListingRefused(GetLastError());
          return false;
        }
        restart = false;
        listing_next = 0;
        listing_more = true;
      }
      const auto* const info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + listing_next);
      listing_next += info->NextEntryOffset;
      listing_more = info->NextEntryOffset != 0;
      const std::wstring_view found_name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (found_name.empty() || found_name.size() >= MAX_PATH) continue;
      if (drive_root && (found_name == L"." || found_name == L"..")) continue;
      Hold(found_name, info->FileAttributes, info->EaSize, static_cast<std::uint64_t>(info->EndOfFile.QuadPart),
           info->LastWriteTime.QuadPart, static_cast<std::uint64_t>(info->FileId.QuadPart));
      return true;
    }
  }

  // Holds the enumeration's next entry; false at its end or on a failure.
  bool Next() {
    if (listed != INVALID_HANDLE_VALUE) return ListNext();
    if (!FindNextFileW(find, &found)) return false;
    HoldFound();
    return true;
  }
};

// The longest an entry takes in a batch: an exact name of 259 UTF-16 units,
// its facts, and the same name in the code page (two bytes a character at
// most) with its NUL.
constexpr std::size_t kLongestEntry = MAX_PATH * sizeof(wchar_t) + sizeof(TRecord) + 2 * MAX_PATH + 1;

TNameBatch::TNameBatch(std::size_t bytes)
    : capacity_(std::max({bytes, kMinBytes, kLongestEntry})), buffer_(new char[capacity_]) {}

TDirectory::TState* TDirectory::NewState() { return new TState; }
void TDirectory::TStateDelete::operator()(TState* state) const { delete state; }

bool TDirectory::IsOpen() const {
  return state_->find != INVALID_HANDLE_VALUE || state_->listed != INVALID_HANDLE_VALUE || state_->empty;
}

void TDirectory::CloseEnumeration() {
  if (state_->find != INVALID_HANDLE_VALUE) FindClose(state_->find);
  if (state_->listed != INVALID_HANDLE_VALUE) CloseHandle(state_->listed);
  state_->find = INVALID_HANDLE_VALUE;
  state_->listed = INVALID_HANDLE_VALUE;
  state_->empty = false;
}

// The system opens directories by their paths only: a handle has nothing to keep.
TDirHandle& TDirHandle::operator=(TDirHandle&& other) noexcept {
  fd_ = std::exchange(other.fd_, -1);
  return *this;
}

TDirHandle::~TDirHandle() = default;

TDirHandle TDirectory::Share() { return {}; }

bool TDirectory::Open(std::string_view prefix, std::optional<TDirId> expected, std::string_view exact) {
  return Open(prefix, TDirHandle(), {}, expected, exact);
}

// As FindFirstFileA and FindNextFileA do: prefix + "*.*" (the system's own
// pattern) taken into UTF-16 by the ANSI code page, for the wide functions,
// and each name they find back into the code page. Done here, so that a name
// that does not come back as itself (a character the code page lacks: "?" or
// a look-alike) is known, and its directory is read by its exact name. A
// prefix that selects the whole directory (every queued one) is listed
// through one handle to the directory, which also tells Id() and each
// subdirectory's file index: on a file share every open is a round trip;
// where its file system refuses that listing, it is searched. A prefix that
// selects names by their beginning is searched by the system's
// pattern (any case, "*.*" as the system reads it, short names too). A
// pattern past the ANSI functions' limit, or a directory known by its exact
// path, is read by its "\\?\" path. The identity comes from the directory
// itself: `expected` is not needed. `parent` is always empty, and `name` is
// in the prefix.
bool TDirectory::Open(std::string_view prefix, const TDirHandle& /*parent*/, std::string_view /*name*/,
                      std::optional<TDirId> /*expected*/, std::string_view exact) {
  Close();
  TState& state = *state_;
  state.Reset();
  error_ = 0;
  at_end_ = false;
  id_known_ = false;
  // No name holds a NUL: the system would read the prefix only up to it.
  if (prefix.find('\0') != std::string_view::npos) {
    error_ = ERROR_INVALID_NAME;
    return false;
  }
  std::wstring filter;
  if (!exact.empty()) {
    state.dir = FromBytes(exact);
    state.by_path = true;
  } else {
    const std::string_view dir = DirectoryPart(prefix);
    state.dir = LongPath(dir);
    filter = Wide(prefix.substr(dir.size()));
    // The full pattern's length decides, as it does for the ANSI functions.
    const std::size_t full = state.dir.size() - std::min<std::size_t>(state.dir.size(), 4) + filter.size() + 3;
    state.by_path = !state.dir.empty() && full >= MAX_PATH;
  }
  const std::wstring pattern = state.by_path ? state.dir + filter + L"*" : Wide(std::string(prefix) + "*.*");
  const DWORD error = filter.empty() && !state.dir.empty() ? state.List(pattern) : state.Search(pattern);
  if (error != ERROR_SUCCESS) {
    error_ = static_cast<int>(error);
    CloseEnumeration();
    return false;
  }
  // Opened with no entry: the first Read finds the end.
  at_end_ = !state.held;
  return true;
}

// A listed directory's identity came through its handle; a searched one's is read by its path.
TDirId TDirectory::ReadId() const {
  if (state_->id) return *state_->id;
  return IdOfPath(state_->dir).value_or(TDirId{});
}

bool TDirectory::Read(TNameBatch& batch) {
  batch.entries_.clear();
  if (!IsOpen()) return false;
  TState& state = *state_;
  char* const buffer = batch.buffer_.get();
  std::size_t used = 0;
  while (!at_end_) {
    if (!state.held && !state.Next()) {
      const DWORD error = GetLastError();
      error_ = error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
      at_end_ = true;
      break;
    }
    const std::size_t exact_bytes = state.exact.size() * sizeof(wchar_t);
    const std::size_t need = exact_bytes + sizeof(TRecord) + state.name.size() + 1;
    if (batch.capacity_ - used < need) break;
    char* out = buffer + used;
    if (exact_bytes != 0) std::memcpy(out, state.exact.data(), exact_bytes);
    out += exact_bytes;
    state.record.exact_bytes = static_cast<std::uint16_t>(exact_bytes);
    std::memcpy(out, &state.record, sizeof(TRecord));
    out += sizeof(TRecord);
    if (!state.name.empty()) std::memcpy(out, state.name.data(), state.name.size());
    out[state.name.size()] = '\0';
    const TEntryKind kind = (state.record.attr & faDirectory) ? TEntryKind::kDirectory : TEntryKind::kFile;
    batch.entries_.push_back({std::string_view(out, state.name.size()), kind});
    used += need;
    state.held = false;
  }
  return !batch.entries_.empty();
}

namespace {

// The record that a batch keeps just before `entry`'s name.
TRecord RecordOf(const TDirEntry& entry) {
  TRecord record;
  std::memcpy(&record, entry.Name.data() - sizeof(TRecord), sizeof(TRecord));
  return record;
}

// The name of `entry` as the system has it: the exact name that the batch
// kept, else its name in the code page, which then gives it back unchanged.
std::wstring SystemName(const TDirEntry& entry, const TRecord& record) {
  if (record.exact_bytes == 0) return Wide(entry.Name);
  return FromBytes({entry.Name.data() - sizeof(TRecord) - record.exact_bytes, record.exact_bytes});
}

}  // namespace

// Only the used attributes are in the record; a link's bit is kept beside
// them, and a plain directory's file index, which on the listed directory's
// volume is its identity (a link's would be the link's own, not its target's).
// The enumeration told every fact: nothing is read here, so nothing fails.
bool TDirectory::Facts(const TDirEntry& entry, TWantedFacts /*wanted*/, TSearchRec& rec, TLeadsTo* leads_to,
                       int* error) const {
  if (error != nullptr) *error = 0;
  const TRecord record = RecordOf(entry);
  rec = TSearchRec{};
  rec.Name = entry.Name;
  rec.Attr = record.attr;
  rec.Size = record.size;
  rec.ftLastWriteTime = record.time;
  if (leads_to != nullptr && (record.attr & faDirectory)) {
    *leads_to = {std::nullopt, record.link};
    if (record.file_index != 0 && state_->id) leads_to->id = TDirId{state_->id->device, record.file_index};
  }
  return true;
}

// Skipped: not the user's to read (ERROR_ACCESS_DENIED; ERROR_CANT_ACCESS_FILE:
// a reparse point the system will not follow for the user), gone or no
// directory any more (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_INVALID_DRIVE, ERROR_DIRECTORY, ERROR_DELETE_PENDING: being deleted;
// ERROR_INVALID_NAME, ERROR_BAD_PATHNAME: a file given as a directory, "file\",
// or a path that names nothing; ERROR_CANT_RESOLVE_FILENAME: links that lead
// round to themselves). Short of the system's means: ERROR_TOO_MANY_OPEN_FILES,
// ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES. Any
// other says the entries are there but cannot be had now: ERROR_NETNAME_DELETED,
// ERROR_UNEXP_NET_ERR, ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME,
// ERROR_NETWORK_UNREACHABLE, ERROR_SEM_TIMEOUT, ERROR_DEV_NOT_EXIST,
// ERROR_IO_DEVICE, ERROR_NOT_READY and the like; under Wine (8.0) also
// ERROR_NOACCESS, its code for a Linux EIO, and ERROR_GEN_FAILURE, its code
// for a Linux error it has no word for (ENOTCONN, ESTALE, ETIMEDOUT).
TReadFailure FailureOf(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_SUCCESS:
      return TReadFailure::kNone;
    case ERROR_ACCESS_DENIED: case ERROR_CANT_ACCESS_FILE:
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE: case ERROR_DIRECTORY:
    case ERROR_DELETE_PENDING: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME: case ERROR_CANT_RESOLVE_FILENAME:
      return TReadFailure::kSkip;
    case ERROR_TOO_MANY_OPEN_FILES: case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return TReadFailure::kShortOfResources;
    default:
      return TReadFailure::kFail;
  }
}

// The system's text in the ANSI code page, without the line end it closes
// with; a code the system has no text for is "エラー" and its number.
std::string ReasonOf(int error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason;
  if (n != 0 && text != nullptr) reason.assign(text, n);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
  if (reason.empty()) reason = MessageText("エラー ") + std::to_string(static_cast<DWORD>(error));
  return reason;
}

std::string TDirectory::ExactPath(const TDirEntry& entry) const {
  const TRecord record = RecordOf(entry);
  if (record.exact_bytes == 0) return {};
  return Bytes(state_->dir + SystemName(entry, record) + L'\\');
}

// On Windows the tree's strings are UTF-16, kept as their bytes as an exact
// path is: its directory a final path ("\\?\" form, as Where's targets are),
// its filter the prefix's last component.
TListedTree ListedTree(std::string_view prefix) {
  const std::string_view dir = DirectoryPart(prefix);
  const std::wstring path = LongPath(dir);
  return {path.empty() ? std::string() : Bytes(FinalPath(path)), Bytes(Wide(prefix.substr(dir.size())))};
}

// Paths compare without regard to case, as the system looks names up.
TWithin TDirectory::Where(const TDirEntry& entry, const TListedTree& tree) const {
  if (tree.dir.empty() || state_->dir.empty()) return TWithin::kOutside;
  const std::wstring target = FinalPath(state_->dir + SystemName(entry, RecordOf(entry)));
  if (target.empty()) return TWithin::kOutside;
  const std::wstring dir = FromBytes(tree.dir);
  if (StartsWithAnyCase(dir, target)) return TWithin::kHoldsRoot;
  if (!StartsWithAnyCase(target, dir)) return TWithin::kOutside;
  // Below the root's directory: in the tree when its top name is one the prefix selects.
  return StartsWithAnyCase(std::wstring_view(target).substr(dir.size()), FromBytes(tree.filter)) ? TWithin::kInside
                                                                                                 : TWithin::kOutside;
}

// Windows does not tell the time a thread waited ready to run.
TThreadTimes ThisThreadTimes() {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return {};
  return {static_cast<double>(FileTimeValue(kernel) + FileTimeValue(user)) / 1e7, 0};
}

unsigned UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  return std::max(static_cast<unsigned>(std::popcount(process)), 1u);
}

double ProcessCpuSeconds() {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  return static_cast<double>(FileTimeValue(kernel) + FileTimeValue(user)) / 1e7;
}

unsigned ReadingThreads() { return 1; }

}  // namespace kestrum::platform
