#include "settings/batch.h"

namespace kestrum {

TListingOptions BatchListingOptions(const std::string& directory, const std::string& output) {
  return {directory, output, kDefaultFilter, kDefaultColumns, kDefaultDescend};
}

}  // namespace kestrum
