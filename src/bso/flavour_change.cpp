// Outbound flavours as the shared decision's state and back.
#include "bso/flavour_change.h"

namespace novra {

// Translates a file's flavour into the Crash and Hold bits of a MailState, and a decided Flavour
// back into an outbound one. Normal, crash and hold map both ways; when a decision has both bits
// set, crash wins because it is tested first.
std::optional<MailState> mail_state_of(FileKind kind, OutboundFlavour flavour) {
  if (!has_flavour(kind)) return std::nullopt;
  MailState state;
  state.file_attach = kind == FileKind::kFlow;
  switch (flavour) {
    case OutboundFlavour::kNormal: return state;
    case OutboundFlavour::kCrash: state.crash = true; return state;
    case OutboundFlavour::kHold: state.hold = true; return state;
    case OutboundFlavour::kDirect:
    case OutboundFlavour::kImmediate: break;
  }
  return std::nullopt;
}

OutboundFlavour outbound_flavour(const Flavour& decided) {
  if (decided.crash) return OutboundFlavour::kCrash;
  if (decided.hold) return OutboundFlavour::kHold;
  return OutboundFlavour::kNormal;
}

}  // namespace novra
