/*
 * Gives the tests a directory's enumeration as facts by name, read through one TDirectory opened
 * at the prefix and stepped with Next until it reports no more entries.
 */
#include "directory_entries.h"

#include <gtest/gtest.h>

namespace kestrum::test {

std::ostream& operator<<(std::ostream& os, const TFacts& f) {
  return os << "{attr " << f.attr << ", size " << f.size << ", time " << f.time << "}";
}

std::map<std::string, TFacts> Entries(const std::string& prefix) {
  std::map<std::string, TFacts> entries;
  platform::TDirectory dir;
  // An unopenable prefix gives an empty map, which a caller cannot tell from an enumeration with
  // no entries.
  if (!dir.Open(prefix)) return entries;
  platform::TSearchRec rec;
  while (dir.Next(rec)) entries[std::string(rec.Name)] = {rec.Attr, rec.Size, rec.ftLastWriteTime};
  return entries;
}

std::set<std::string> Names(const std::string& prefix) {
  std::set<std::string> names;
  for (const auto& [name, facts] : Entries(prefix)) names.insert(name);
  return names;
}

platform::TDirId IdOf(const std::string& prefix) {
  platform::TDirectory dir;
  EXPECT_TRUE(dir.Open(prefix)) << prefix;
  return dir.Id();
}

}  // namespace kestrum::test
