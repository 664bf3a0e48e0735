#include <windows.h>

#include <limits>
#include <new>
#include <string>

#include "platform/output_file.h"

namespace kestrum::platform {
namespace {

HANDLE Handle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// One WriteFile of `bytes`; false unless every byte was written.
bool WriteAll(HANDLE file, std::string_view bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > std::numeric_limits<DWORD>::max()) return false;
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

TOutputFile::~TOutputFile() { Close(); }

void TOutputFile::Close() {
  if (Handle(file_) != INVALID_HANDLE_VALUE) CloseHandle(Handle(file_));
  file_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

// Read and write access, shared with nobody, created or emptied, normal
// attributes: the system refuses a read-only file, one that another program
// holds, a directory, a name it does not accept, a missing folder.
bool TOutputFile::Create(const std::string& path) {
  Close();
  // The system would take the bytes before a NUL for the whole name.
  if (path.find('\0') != std::string::npos) return false;
  // Refused by the system too; said here as well for Wine run by root,
  // which would write a read-only file.
  const DWORD existing = GetFileAttributesA(path.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) &&
      !(existing & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  file_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

// The whole text in one write; a text too large to be joined in memory as
// well is written piece by piece.
bool TOutputFile::Empty() {
  const HANDLE file = Handle(file_);
  if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK) return false;
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(file);
}

bool TOutputFile::Write(std::span<const std::string_view> pieces) {
  if (Handle(file_) == INVALID_HANDLE_VALUE) return false;
  if (pieces.size() == 1) return WriteAll(Handle(file_), pieces[0]);
  std::string text;
  try {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    text.reserve(size);
  } catch (const std::bad_alloc&) {
    for (const std::string_view piece : pieces) {
      if (!WriteAll(Handle(file_), piece)) return false;
    }
    return true;
  }
  for (const std::string_view piece : pieces) text.append(piece);
  return WriteAll(Handle(file_), text);
}

}  // namespace kestrum::platform
