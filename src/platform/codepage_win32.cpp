#include <windows.h>

#include <bitset>

#include "platform/codepage.h"

namespace kestrum::platform {
namespace {

// The ANSI code page: UTF-8, single-byte, or double-byte with the lead-byte
// ranges the system reports (those IsDBCSLeadByte and CharPrevA go by).
TCodePage SystemCodePage() {
  if (GetACP() == CP_UTF8) return TCodePage(TCodePage::Kind::Utf8);
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2) return TCodePage(TCodePage::Kind::SingleByte);
  std::bitset<256> leads;
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
    for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) leads.set(b);
  }
  return TCodePage(leads);
}

}  // namespace

const TCodePage& CurrentCodePage() {
  static const TCodePage page = SystemCodePage();
  return page;
}

}  // namespace kestrum::platform
