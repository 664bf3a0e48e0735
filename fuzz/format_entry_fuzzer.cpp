// For any name, prefix, facts and columns, splitting the CSV line by the
// quoting rule gives back exactly the fields that were meant.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format_entry.h"

namespace {

using namespace kestrum;

void Check(bool ok) {
  if (!ok) std::abort();
}

template <typename T>
T Take(std::string_view& in) {
  T value{};
  const std::size_t n = std::min(sizeof value, in.size());
  std::memcpy(&value, in.data(), n);
  in.remove_prefix(n);
  return value;
}

bool Special(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x01 && b <= 0x20) || c == '"' || c == ',';
}

// Splits a line into fields: a field that starts with a double quote runs to
// the lone closing quote and has its doubled quotes undone.
std::vector<std::string> Split(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (true) {
    std::string field;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      while (true) {
        Check(pos < line.size());
        if (line[pos] == '"') {
          if (pos + 1 < line.size() && line[pos + 1] == '"') {
            field += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        field += line[pos++];
      }
      // A quoted field is quoted for a reason.
      bool needed = false;
      for (char c : field) needed = needed || Special(c);
      Check(needed);
    } else {
      while (pos < line.size() && line[pos] != ',') {
        Check(!Special(line[pos]));
        field += line[pos++];
      }
    }
    fields.push_back(field);
    if (pos == line.size()) return fields;
    Check(line[pos] == ',');
    ++pos;
  }
}

bool IsTimeText(const std::string& t) {
  // "YYYY/MM/DD HH:MM", the year possibly longer or signed.
  if (t.size() < 16) return false;
  const std::string tail = t.substr(t.size() - 12);
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    const bool ok = (i == 0 || i == 3) ? c == '/' : i == 6 ? c == ' ' : i == 9 ? c == ':' : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto columns = Take<TOutputColumns>(in);
  const auto filter = Take<TSearchFilter>(in);
  const auto attr_bits = Take<std::uint8_t>(in);
  const auto file_size = Take<std::uint64_t>(in);
  const auto file_time = Take<std::int64_t>(in);
  const auto offset = static_cast<std::int64_t>(Take<std::int32_t>(in) % 86400);
  // The rest: prefix, a zero byte, then the name (names hold no zero byte).
  const std::size_t zero = in.find('\0');
  const std::string_view prefix = zero == std::string_view::npos ? std::string_view() : in.substr(0, zero);
  const std::string name(zero == std::string_view::npos ? in : in.substr(zero + 1));
  if (name.empty() || name.find('\0') != std::string::npos) return 0;

  platform::TSearchRec rec;
  rec.Name = name;
  rec.Attr = attr_bits & (platform::faReadOnly | platform::faHidden | platform::faSysFile | platform::faDirectory);
  rec.Size = file_size;
  rec.ftLastWriteTime = file_time;
  // Keep times within the range a directory can yield.
  if (file_time != platform::kNoTime && (file_time > INT64_MAX / 2 || file_time < INT64_MIN / 2)) return 0;

  TOutputText lines;
  const bool wrote = FormatEntry(lines, rec, prefix, columns, filter, offset);
  const std::string text = lines.Str();
  Check(wrote == !text.empty());

  const bool refused = name == "." || name == ".." || ((rec.Attr & platform::faHidden) && !(filter & sfHide)) ||
                       ((rec.Attr & platform::faSysFile) && !(filter & sfSystem)) ||
                       ((rec.Attr & platform::faDirectory) && !(filter & sfDir)) ||
                       ((rec.Attr & platform::faReadOnly) && !(filter & sfReadOnly));
  Check(wrote == !refused);
  if (!wrote) return 0;

  Check(text.size() >= 3 && text.ends_with("\r\n"));
  const std::vector<std::string> fields = Split(std::string_view(text).substr(0, text.size() - 2));
  std::size_t i = 0;
  Check(fields.at(i++) == ((columns & ocAbs) ? std::string(prefix) + name : name));
  if (columns & ocTime) {
    const std::string& t = fields.at(i++);
    Check(file_time == platform::kNoTime ? t.empty() : IsTimeText(t));
  }
  if (columns & ocSize) Check(fields.at(i++) == std::to_string(file_size));
  if (columns & ocAttr) {
    std::string tokens;
    if (rec.Attr & platform::faHidden) tokens += "/Hide";
    if (rec.Attr & platform::faSysFile) tokens += "/System";
    if (rec.Attr & platform::faDirectory) tokens += "/Directory";
    if (rec.Attr & platform::faReadOnly) tokens += "/ReadOnly";
    Check(fields.at(i++) == tokens);
  }
  Check(i == fields.size());
  return 0;
}
