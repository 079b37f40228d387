// The attribute change.
#include "netmail/attribute_change.h"

#include "netmail/header.h"

namespace novra {

std::optional<std::string> change_attributes(std::string_view bytes, Action action,
                                             bool attach_only) {
  uint8_t low = attr_low(bytes);
  uint8_t high = attr_high(bytes);
  if ((low & (kAttrRecd | kAttrSent)) != 0) return std::nullopt;
  if (attach_only && (low & kAttrFileAttached) == 0) return std::nullopt;
  switch (action) {
    case Action::kNone:
      return std::nullopt;
    case Action::kCrash:
      low |= kAttrCrash;
      high &= static_cast<uint8_t>(~kAttrHold);
      break;
    case Action::kHold:
      low &= static_cast<uint8_t>(~kAttrCrash);
      high |= kAttrHold;
      break;
    case Action::kStripCrash:
      low &= static_cast<uint8_t>(~kAttrCrash);
      break;
    case Action::kStripHold:
      high &= static_cast<uint8_t>(~kAttrHold);
      break;
    case Action::kStripBoth:
      low &= static_cast<uint8_t>(~kAttrCrash);
      high &= static_cast<uint8_t>(~kAttrHold);
      break;
  }
  return std::string{static_cast<char>(low), static_cast<char>(high)};
}

}  // namespace novra
