// Text of the locale's character set (on Windows the system's ANSI code
// page): path bytes to UTF-16 and back without loss, and the program's own
// message texts in that set.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::platform {

// Takes the user's locale for every category. A locale whose character set
// is plain ASCII (the "C" locale) is taken with UTF-8 instead, so that the
// Japanese texts can be shown at all.
void UseUserLocale();

// `bytes` as UTF-16: every whole character of the locale's character set as
// its code point, every other byte b as the lone surrogate U+DC00 + b (so
// only bytes 0x80 to 0xFF in practice). A character that would not encode
// back to the same bytes counts as other bytes. EncodeLocal gives back
// exactly `bytes`.
std::u16string DecodeLocal(std::string_view bytes);

// `text` in the locale's character set: a lone surrogate U+DC00 to U+DCFF is
// its byte again; a character the set lacks, or another lone surrogate,
// becomes "?".
std::string EncodeLocal(std::u16string_view text);

// `text`, one of the program's own texts as the compiler wrote it (UTF-8; on
// Windows code page 932), in the locale's character set (on Windows the ANSI
// code page); unchanged when the set lacks one of its characters.
std::string MessageText(std::string_view text);

}  // namespace kestrum::platform
