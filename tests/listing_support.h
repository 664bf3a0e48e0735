// Runs of the listing in tests: the filter that lets every kind of entry
// through, the lines a run writes, a tree with a folder for the output.
// Header-only: the support library does not link the listing engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "listing/options.h"
#include "listing/run_listing.h"
#include "listing/walk.h"
#include "test_support.h"

namespace kestrum::test {

// Every kind of entry listed: hidden, system, directories, read-only.
inline constexpr TSearchFilter kAllKinds = sfHide | sfSystem | sfDir | sfReadOnly;

// The lines of a listing, sorted.
inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Runs the listing with `options`; the lines of the output file it wrote.
inline std::vector<std::string> List(const TListingOptions& options) {
  RunListing(options);
  return Lines(ReadFile(options.OutputPath));
}

// The text that a walk hands on, whole.
inline std::string WalkText(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset) {
  std::string text;
  Walk(options, tuning, utc_offset, [&text](std::span<const std::string_view> pieces) {
    for (const std::string_view piece : pieces) text.append(piece);
  });
  return text;
}

// A fixture for runs of the listing.
class TListingTest : public ::testing::Test {
 protected:
  // The tree walked, and a separate folder for the output.
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";
};

}  // namespace kestrum::test
