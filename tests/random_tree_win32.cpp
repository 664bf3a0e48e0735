#include <windows.h>

#include "random_tree.h"
#include "test_support.h"

namespace kestrum::test {

const std::vector<std::uint64_t>& TreeSeeds() {
  static const std::vector<std::uint64_t> seeds = {1, 20240517};
  return seeds;
}

// No double quote (Windows refuses it in names), and only characters of the
// code page: 表, half-width katakana.
const std::vector<std::string>& NameForms() {
  static const std::vector<std::string> forms = {"file_", "a b ", "q'uote", "c,omma", ".dot_", "表_", "ｶﾅ_", ""};
  return forms;
}

const std::string& DirectoryNameTail() {
  static const std::string tail = " ,x";
  return tail;
}

// Read-only, hidden, system, or a mix, as the attributes the walk filters by.
void MarkFile(const std::string& path, TRandom& rng) {
  static const DWORD kAttributes[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY};
  const unsigned draw = rng.Below(10);
  if (draw < 4) SetAttributes(path, kAttributes[draw]);
}

void AddSpecialEntries(const std::string& dir, TRandom& rng) {
  // A hidden directory with a file in it now and then.
  if (rng.Below(8) == 0) {
    MakeDir(dir + "hidden-dir");
    WriteFile(dir + "hidden-dir\\inside", "");
    SetAttributes(dir + "hidden-dir", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
  }
}

// No links or locks made through the Win32 API here.
void AddLinksAndLocks(const std::string&, const std::vector<std::string>&, const TShape&, TRandom&) {}

}  // namespace kestrum::test
