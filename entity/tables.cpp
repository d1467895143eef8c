#include "entity/tables.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace mz {

namespace {

struct Rgb {
  double r = 0.0, g = 0.0, b = 0.0;
};

// The colour of a colour number as the format's palette gives it (close enough to tell the
// hue): 10 to 249 are 24 hues of 15 degrees, each in five shades, full and half saturation.
Rgb AciRgb(int aci) {
  static constexpr Rgb kFirst[10] = {
      {0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
      {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  // Callers pass 1 to 255; a negative number would index before the array.
  if (aci < 10) return kFirst[aci];
  if (aci >= 250) {
    const double grey = 51.0 + (aci - 250) * 40.8;
    return {grey, grey, grey};
  }
  static constexpr double kShades[5] = {255.0, 165.0, 127.0, 76.0, 38.0};
  const double hue = (aci - 10) / 10 * 15.0;
  // The last digit picks the shade in pairs and its parity the saturation: 30 gives hue 30, value
  // 255 and full saturation, so the result is {255, 127.5, 0}.
  const double value = kShades[(aci % 10) / 2];
  const double saturation = aci % 2 == 1 ? 0.5 : 1.0;
  const int sector = static_cast<int>(hue / 60.0) % 6;
  const double f = hue / 60.0 - std::floor(hue / 60.0);
  const double p = value * (1.0 - saturation);
  const double q = value * (1.0 - saturation * f);
  const double t = value * (1.0 - saturation * (1.0 - f));
  switch (sector) {
    case 0:
      return {value, t, p};
    case 1:
      return {q, value, p};
    case 2:
      return {p, value, t};
    case 3:
      return {p, q, value};
    case 4:
      return {t, p, value};
    default:
      return {value, p, q};
  }
}

// The plane colour nearest in hue: the plane's colours other than black and white are the six
// hues 60 degrees apart (red 0, yellow 60, green 120, cyan 180, blue 240, magenta 300; a colour
// halfway between two takes the lower plane number); a grey is white.
int16_t NearestPlaneColour(Rgb c) {
  const double top = std::max({c.r, c.g, c.b});
  const double range = top - std::min({c.r, c.g, c.b});
  if (!(range > 0.0)) return 7;
  double hue = 0.0;
  if (top == c.r) {
    hue = 60.0 * (c.g - c.b) / range;
    if (hue < 0.0) hue += 360.0;
  } else if (top == c.g) {
    hue = 60.0 * ((c.b - c.r) / range + 2.0);
  } else {
    hue = 60.0 * ((c.r - c.g) / range + 4.0);
  }
  // The plane colours by their hue, 4 green, 2 red, 1 blue, in the order of their numbers.
  static constexpr struct {
    int16_t plane;
    double hue;
  } kHues[] = {{1, 240.0}, {2, 0.0}, {3, 300.0}, {4, 120.0}, {5, 180.0}, {6, 60.0}};
  int16_t best = 7;
  double bestDistance = 1e300;
  for (const auto& h : kHues) {
    const double apart = std::fabs(hue - h.hue);
    const double d = std::min(apart, 360.0 - apart);
    if (d < bestDistance) {
      bestDistance = d;
      best = h.plane;
    }
  }
  return best;
}

std::array<int16_t, 256> BuildPlaneColours() {
  std::array<int16_t, 256> table{};
  table[0] = 7;
  for (int aci = 1; aci < 256; ++aci)
    table[static_cast<size_t>(aci)] = NearestPlaneColour(AciRgb(aci));
  return table;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

int16_t PlaneColourOfAci(int aci) {
  static const std::array<int16_t, 256> kTable = BuildPlaneColours();
  if (aci < 1 || aci > 255) return 7;
  return kTable[static_cast<size_t>(aci)];
}

void LayerTable::Clear() {
  layers_.clear();
  index_.clear();
  ForgetLookups();
}

// Needed after each new layer: push_back can move the list, and a name that earlier fell back to
// unknown_ may now exist.
void LayerTable::ForgetLookups() {
  for (Recent& r : recent_) r.layer = nullptr;
  seen_.clear();
}

void LayerTable::Add(const RecordRef& entry) {
  Layer layer;
  for (size_t i = 0; i < entry.Size(); ++i) {
    switch (entry.Code(i)) {
      case 2:
        layer.name = entry.Value(i);
        break;
      case 6:
        layer.lineType = entry.Value(i);
        break;
      case 62: {
        const double c = entry.Number(i);
        layer.off = c < 0.0;
        const double a = std::fabs(c);
        // A value of -3 gives off and colour 3; 0 or 256 falls back to 7.
        layer.aci = a >= 1.0 && a <= 255.0 ? static_cast<int16_t>(a) : 7;
        break;
      }
      case 70:
        layer.frozen = (static_cast<long>(entry.Number(i)) & 1) != 0;
        break;
      case 290:
        layer.plotted = entry.Number(i) != 0.0;
        break;
      default:
        break;
    }
  }
  // Comes after the loop so that a group 290 in the entry cannot make this layer plotted.
  if (EqualsNoCase(layer.name, "DEFPOINTS")) layer.plotted = false;
  std::string key = UpperAscii(layer.name);
  // A repeated name, in whatever case, leaves the first layer and the caches as they were.
  if (index_.count(key) != 0) return;
  // Pointers handed out stay valid: the table is filled before any lookup.
  index_.emplace(std::move(key), layers_.size());
  layer.continuous = EqualsNoCase(layer.lineType, "CONTINUOUS");
  layers_.push_back(std::move(layer));
  ForgetLookups();
}

// The reference leads into the table itself, so a later Add or Clear can leave it dangling.
const Layer& LayerTable::Find(std::string_view name) const {
  for (const Recent& r : recent_) {
    if (r.layer != nullptr && r.name.size() == name.size() && r.name == name) return *r.layer;
  }
  const Layer& layer = FindSeen(name);
  Recent& slot = recent_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  slot.name.assign(name);
  slot.layer = &layer;
  return layer;
}

const Layer& LayerTable::FindSeen(std::string_view name) const {
  if (const auto seen = seen_.find(name); seen != seen_.end()) return *seen->second;
  std::string key = UpperAscii(name);
  const Layer* layer = &unknown_;
  if (const auto it = index_.find(key); it != index_.end()) {
    layer = &layers_[it->second];
  } else if (key == "DEFPOINTS") {
    layer = &unknownDefpoints_;
  }
  // The ring in front stays valid, since its pointers lead to layers and not into this map.
  if (seen_.size() >= 4096) seen_.clear();  // a bound for drawings of countless layer names
  seen_.emplace(std::string(name), layer);
  return *layer;
}

}  // namespace mz
