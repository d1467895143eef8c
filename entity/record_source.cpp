/*
 * Serves the reader's records, giving the stored one again after Unread without reading further
 * input.
 */
#include "entity/record_source.hpp"

namespace mz {

bool SectionSource::Next(RecordRef& record) {
  if (again_) {
    again_ = false;
    if (have_) {
      record = record_.Ref();
      return true;
    }
    return false;
  }
  have_ = reader_.Next(record_);
  if (have_) record = record_.Ref();
  return have_;
}

}  // namespace mz
