// The flavour change in the outbound: which flavour of a node's packets and flow files an action
// moves, and to which. Direct and immediate mail was chosen on purpose and never moves.
#pragma once

#include <cstdint>
#include <optional>

#include "bso/outbound_name.h"

namespace novra {

/// What the operator asked for, value for value as for stored netmail.
enum class FlavourAction : uint8_t {
  kNone,        // no action switch: nothing moves
  kCrash,       // "/C": normal and hold become crash
  kHold,        // "/H": normal and crash become hold
  kStripCrash,  // "/XC": crash becomes normal
  kStripHold,   // "/XH": hold becomes normal
  kStripBoth,   // "/XC" and "/XH": crash and hold become normal
};

/// The flavour a file of this flavour moves to, or nothing when it stays.
std::optional<Flavour> flavour_after(Flavour from, FlavourAction action);

/// Whether a file of this kind moves at all: packets and flow files do, only flow files when
/// the change is limited to them ("/F"); requests and flags never.
bool kind_moves(FileKind kind, bool flow_files_only);

}  // namespace novra
