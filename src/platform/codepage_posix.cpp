/*
 * Reports the locale's code page by its CODESET name, decided once at the first call.
 */
#include <langinfo.h>

#include "platform/codepage.h"

namespace kestrum::platform {

const TCodePage& CurrentCodePage() {
  static const TCodePage page = CodePageForCharset(nl_langinfo(CODESET));
  return page;
}

}  // namespace kestrum::platform
