#include "settings/command_line.h"

#include <utility>

namespace kestrum {
namespace {

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// The whole character at the start of `rest`.
std::string_view CharAt(std::string_view rest, const platform::TCodePage& code_page) {
  return rest.substr(0, code_page.CharLength(rest));
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') args.emplace_back(argv[i]);
  }
  return args;
}

std::vector<std::string> SplitCommandLine(std::string_view line, const platform::TCodePage& code_page) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> items;
  std::string_view rest = line;
  while (true) {
    // Separators, and empty pairs of quotes between items.
    while (true) {
      while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
      if (!rest.starts_with("\"\"")) break;
      rest.remove_prefix(2);
    }
    if (rest.empty()) break;
    std::string item;
    bool quoted = false;
    while (!rest.empty() && (quoted || !IsSeparator(rest.front()))) {
      const std::string_view c = CharAt(rest, code_page);
      rest.remove_prefix(c.size());
      if (c == "\"") {
        quoted = !quoted;
      } else {
        item += c;
      }
    }
    // An empty item ends the count: only a lone quote at the end makes one.
    if (item.empty()) break;
    items.push_back(std::move(item));
  }
  if (!items.empty()) items.erase(items.begin());
  return items;
}

}  // namespace kestrum
