/*
 * Turns saved settings into a listing request: each ticked box adds its bit to the filter or
 * column mask, and the unattended run puts its two paths over the stored choices.
 */
#include "settings/batch.h"

namespace kestrum {
namespace {

template <typename T>
T Bit(bool ticked, T bit) {
  return ticked ? bit : T{0};
}

}  // namespace

TListingOptions ListingOptionsOf(const TSavedSettings& s) {
  TListingOptions options;
  options.RootPrefix = s.InputFile;
  options.OutputPath = s.OutputFile;
  options.Filter = static_cast<TSearchFilter>(Bit(s.SearchHide, sfHide) | Bit(s.SearchSystem, sfSystem) |
                                              Bit(s.SearchDir, sfDir) | Bit(s.SearchReadonly, sfReadOnly));
  // With All ticked the separate column boxes are ignored; otherwise Time and Size ticked, say,
  // gives ocTime | ocSize.
  options.Columns = s.OutputAll ? ocAll
                                : static_cast<TOutputColumns>(Bit(s.OutputTime, ocTime) | Bit(s.OutputSize, ocSize) |
                                                              Bit(s.OutputAttr, ocAttr) | Bit(s.OutputDir, ocClass) |
                                                              Bit(s.OutputAbs, ocAbs));
  options.Descend = s.OptionSubfolder;
  return options;
}

TListingOptions BatchListingOptions(const std::string& directory, const std::string& output) {
  TSavedSettings stored = DefaultSettings();
  // Stored values replace the defaults; a value not stored keeps its default.
  ReadSavedSettings(stored);
  TListingOptions options = ListingOptionsOf(stored);
  options.RootPrefix = directory;
  options.OutputPath = output;
  return options;
}

}  // namespace kestrum
