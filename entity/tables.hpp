// The LAYER table as the entity model uses it (colour, line type, off, frozen, plotted), and
// the mapping of the format's colour numbers (ACI 1 to 255) onto the plane's eight colours.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entity/record.hpp"

namespace mz {

struct Layer {
  std::string name;
  int16_t aci = 7;                      // group 62 without its sign
  bool off = false;                     // group 62 negative
  bool frozen = false;                  // group 70 bit 1
  bool plotted = true;                  // group 290 (0: not plotted); "DEFPOINTS" never is
  std::string lineType = "CONTINUOUS";  // group 6
  bool continuous = true;               // the line type is CONTINUOUS
  bool Visible() const { return !off && !frozen && plotted; }
};

// Names compare without regard to ASCII case, as the format's names do.
class LayerTable {
 public:
  void Clear();
  void Add(const RecordRef& entry);  // a LAYER entry of the TABLES section; the first name counts
  // The layer of that name; a layer the table does not hold is white, continuous and visible.
  const Layer& Find(std::string_view name) const;
  size_t Size() const { return layers_.size(); }

 private:
  const Layer& FindSeen(std::string_view name) const;
  void ForgetLookups();

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<Layer> layers_;
  std::unordered_map<std::string, size_t> index_;  // upper-case names
  Layer unknown_;
  Layer unknownDefpoints_{.name = "DEFPOINTS", .plotted = false};
  // Every name looked up, as written, with its layer; the last few in front of them.
  mutable std::unordered_map<std::string, const Layer*, NameHash, std::equal_to<>> seen_;
  struct Recent {
    std::string name;
    const Layer* layer = nullptr;
  };
  mutable std::array<Recent, 8> recent_{};
  mutable size_t nextRecent_ = 0;
};

// ASCII letters upper-cased; other bytes (Shift JIS included) as they are.
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The plane colour (1 to 7) of a colour number: 1 red, 2 yellow, 3 green, 4 cyan, 5 blue,
// 6 magenta, 7 white; 8 to 255 by their hue (the plane colour nearest in hue, whatever the
// shade and saturation; greys are white). Outside 1 to 255: 7.
int16_t PlaneColourOfAci(int aci);

}  // namespace mz
