/*
 * Implements TDirectory's shared parts: Close, an identity that is read once and kept, and Next,
 * which reads names a batch at a time and then every fact of each.
 */
#include "platform/directory.h"

namespace kestrum::platform {

TDirectory::TDirectory() : state_(NewState()) {}

TDirectory::~TDirectory() { Close(); }

void TDirectory::Close() {
  CloseEnumeration();
  if (batch_) batch_->entries_.clear();
  next_ = 0;
}

TDirId TDirectory::Id() {
  if (!id_known_ && IsOpen()) {
    id_ = ReadId();
    id_known_ = true;
  }
  return id_;
}

bool TDirectory::Next(TSearchRec& rec) {
  if (!IsOpen()) return false;
  if (!batch_) batch_ = std::make_unique<TNameBatch>();
  while (true) {
    const std::span<const TDirEntry> entries = batch_->Entries();
    while (next_ < entries.size()) {
      // An entry whose facts Facts rejects is passed over, and the scan goes on to the next entry.
      if (Facts(entries[next_++], TWantedFacts::kAll, rec)) return true;
    }
    next_ = 0;
    if (!Read(*batch_)) return false;
  }
}

}  // namespace kestrum::platform
