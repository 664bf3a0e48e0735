// The program's arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace kestrum {

// The arguments after the program's name, in order, each byte for byte;
// empty arguments are skipped, as an empty pair of quotes separates items.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

// The program's own arguments, after its name. On Windows the process's whole
// command line (GetCommandLineA) split by SplitCommandLine, `argc` and `argv`
// unused, since the C run-time splits by other rules (a backslash escapes a
// quote); elsewhere CommandLineArguments, the shell having split them.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

// The arguments of a whole command line as Windows gives it (bytes of the
// code page `code_page`), the program's name, its first item, skipped. The
// text ends at its first zero byte. Items are separated by codes 1 to 32 and
// by an empty pair of double quotes; a double quote opens a stretch that
// lasts to the next one (or to the end), in which separators belong to the
// item; the quotes are dropped and quoted and unquoted stretches join into
// one item. There is no escape character. Characters are stepped whole, so a
// trail byte is never a quote or a separator. Counting stops at an empty
// item (a lone double quote at the end).
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const platform::TCodePage& code_page = platform::CurrentCodePage());

}  // namespace kestrum
