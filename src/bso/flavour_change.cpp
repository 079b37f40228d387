// The flavour change: a table of source flavours per action.
#include "bso/flavour_change.h"

namespace novra {

std::optional<Flavour> flavour_after(Flavour from, FlavourAction action) {
  if (from == Flavour::kDirect || from == Flavour::kImmediate) return std::nullopt;
  switch (action) {
    case FlavourAction::kNone: return std::nullopt;
    case FlavourAction::kCrash:
      if (from == Flavour::kNormal || from == Flavour::kHold) return Flavour::kCrash;
      return std::nullopt;
    case FlavourAction::kHold:
      if (from == Flavour::kNormal || from == Flavour::kCrash) return Flavour::kHold;
      return std::nullopt;
    case FlavourAction::kStripCrash:
      if (from == Flavour::kCrash) return Flavour::kNormal;
      return std::nullopt;
    case FlavourAction::kStripHold:
      if (from == Flavour::kHold) return Flavour::kNormal;
      return std::nullopt;
    case FlavourAction::kStripBoth:
      if (from == Flavour::kCrash || from == Flavour::kHold) return Flavour::kNormal;
      return std::nullopt;
  }
  return std::nullopt;
}

bool kind_moves(FileKind kind, bool flow_files_only) {
  if (kind == FileKind::kFlow) return true;
  return kind == FileKind::kPacket && !flow_files_only;
}

}  // namespace novra
