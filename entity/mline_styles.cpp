/*
 * Turns MLINESTYLE records into styles kept in a vector, with a map from upper-case name to
 * position. Add reads groups in order, since a colour's place decides whether it is the fill's or
 * the latest element's, and Find looks names up through the same upper-casing.
 */
#include "entity/mline_styles.hpp"

#include <cmath>

#include "entity/tables.hpp"

namespace mz {

namespace {

// Drops sign and fraction, so -3.7 gives 3; above 256, or NaN, gives 256, so the cast stays in
// range.
int16_t ColourNumber(double v) {
  const double a = std::fabs(v);
  return a <= 256.0 ? static_cast<int16_t>(a) : int16_t{256};
}

}  // namespace

void MlineStyleTable::Clear() {
  styles_.clear();
  index_.clear();
  bytes_ = 0;
}

void MlineStyleTable::Add(const RecordRef& r) {
  MlineStyle style;
  bool inElements = false;
  size_t bytes = sizeof(MlineStyle) + 64;
  for (size_t i = 0; i < r.Size(); ++i) {
    switch (r.Code(i)) {
      case 2:
        if (style.name.empty()) style.name = r.Value(i);
        break;
      case 70:
        style.flags = static_cast<int>(std::fabs(r.Number(i)) < 1e9 ? r.Number(i) : 0.0);
        break;
      case 71:
        inElements = true;
        break;
      case 49:
        inElements = true;
        style.elements.push_back({r.Number(i), 0, "BYLAYER"});
        bytes += sizeof(MlineElement);
        break;
      case 62:
        // After a 71 but before the first 49, a colour is dropped.
        if (!inElements) {
          style.fillColour = ColourNumber(r.Number(i));
        } else if (!style.elements.empty()) {
          style.elements.back().colour = ColourNumber(r.Number(i));
        }
        break;
      case 6:
        if (!style.elements.empty()) {
          style.elements.back().lineType = r.Value(i);
          bytes += r.Value(i).size();
        }
        break;
      default:
        break;
    }
  }
  bytes += style.name.size() * 2;
  std::string key = UpperAscii(style.name);
  // A style too large is skipped alone; a smaller later one may still fit.
  if (index_.count(key) != 0 || bytes_ + bytes > kStyleMemoryLimit) return;
  bytes_ += bytes;
  index_.emplace(std::move(key), styles_.size());
  styles_.push_back(std::move(style));
}

// The pointer is into the vector, so a later Add or Clear can invalidate it.
const MlineStyle* MlineStyleTable::Find(std::string_view name) const {
  const auto it = index_.find(UpperAscii(name));
  return it == index_.end() ? nullptr : &styles_[it->second];
}

}  // namespace mz
