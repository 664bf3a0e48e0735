// The cost of one CSV line: FormatEntry on the kinds of name a listing meets.
//
// Lines go into a TOutputText as in a run; a fresh one replaces it every
// kLinesPerText lines so the text stays at a run-like size instead of growing
// for the whole benchmark. Its construction, block allocation and release stay
// inside the timing: a real run pays for them too, once per block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "listing/format_entry.h"
#include "listing/options.h"
#include "listing/output_text.h"
#include "platform/directory.h"

namespace kestrum {
namespace {

constexpr std::int64_t kLinesPerText = 10000;
constexpr TSearchFilter kAllKinds = sfHide | sfSystem | sfDir | sfReadOnly;
constexpr std::int64_t kJst = 9 * 3600;

// 2024-05-17 13:45:12 UTC.
constexpr std::int64_t kSomeTime = std::int64_t{1715953512} * 10000000 + platform::kUnixEpochFileTime;

// A ~60-byte directory prefix, as the full-path column carries.
constexpr std::string_view kPrefix = "/srv/archive/2024/projects/customer-reports/quarterly/2024-q3/";

platform::TSearchRec Rec(std::string_view name, std::uint32_t attr, std::uint64_t size) {
  platform::TSearchRec rec;
  rec.Name = name;
  rec.Attr = attr;
  rec.Size = size;
  rec.ftLastWriteTime = kSomeTime;
  return rec;
}

void Format(benchmark::State& state, const platform::TSearchRec& rec, std::string_view prefix,
            TOutputColumns columns) {
  auto lines = std::make_unique<TOutputText>();
  std::int64_t in_text = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    if (in_text == kLinesPerText) {
      bytes += static_cast<std::int64_t>(lines->size());
      lines = std::make_unique<TOutputText>();
      in_text = 0;
    }
    benchmark::DoNotOptimize(FormatEntry(*lines, rec, prefix, columns, kAllKinds, kJst));
    ++in_text;
  }
  bytes += static_cast<std::int64_t>(lines->size());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}

void BM_TypicalName(benchmark::State& state) {
  Format(state, Rec("IMG_20240517_134512.jpg", 0, 3481216), {}, ocTime | ocSize);
}
BENCHMARK(BM_TypicalName);

void BM_AllColumnsWithPrefix(benchmark::State& state) {
  Format(state, Rec("IMG_20240517_134512.jpg", platform::faReadOnly, 3481216), kPrefix, ocAll);
}
BENCHMARK(BM_AllColumnsWithPrefix);

void BM_QuotedName(benchmark::State& state) {
  Format(state, Rec(R"(Budget, "final" draft (v2), reviewed.xlsx)", 0, 48213), {}, ocTime | ocSize);
}
BENCHMARK(BM_QuotedName);

void BM_LongJapaneseName(benchmark::State& state) {
  // 206 bytes of UTF-8.
  Format(state,
         Rec("令和六年度第三四半期営業報告書（東京本社・大阪支社・名古屋営業所・福岡出張所・"
             "札幌連絡事務所）最終版修正済み関係者共有用の控え原本写し.xlsx",
             0, 1048576),
         {}, ocTime | ocSize);
}
BENCHMARK(BM_LongJapaneseName);

}  // namespace
}  // namespace kestrum
