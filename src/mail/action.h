// What the operator asks of the messages selected, whatever store holds them.
#pragma once

#include <cstdint>

namespace novra {

/// What the operator asked for. Stripping comes first when it is asked for at all.
enum class Action : uint8_t {
  kNone,        // no action switch: nothing is changed
  kCrash,       // "/C": set Crash, clear Hold
  kHold,        // "/H": set Hold, clear Crash
  kStripCrash,  // "/XC"
  kStripHold,   // "/XH"
  kStripBoth,   // "/XC" and "/XH"
};

}  // namespace novra
