// The flavour change in the outbound, on the Crash and Hold decision every store shares: a
// packet's or flow file's flavour is the Crash and Hold of a MailState, and the decided Flavour
// goes back into an outbound flavour. Direct and immediate mail was chosen on purpose: it gives
// the decision nothing to change.
#pragma once

#include <optional>

#include "bso/outbound_name.h"
#include "mail/flavour.h"

namespace novra {

/// The state the decision takes for a file of this kind and flavour; none for direct and
/// immediate mail and for files without a flavour. A flow file lists files to send, so it is a
/// file attach: "/F" limits the change to flow files.
std::optional<MailState> mail_state_of(FileKind kind, OutboundFlavour flavour);

/// The outbound flavour of a decided Crash and Hold: crash, hold, or normal with neither.
OutboundFlavour outbound_flavour(const Flavour& decided);

}  // namespace novra
