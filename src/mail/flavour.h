// The Crash and Hold decision for one message, on the state every netmail store keeps in bits of
// its own (an FTS-0001 attribute word, a JAM header's attribute field, an outbound's flavour):
// each store maps its bits onto MailState and the Flavour back onto its bits.
#pragma once

#include <optional>

#include "mail/action.h"

namespace novra {

/// What a message's stored state says, as far as the decision needs it.
struct MailState {
  bool crash = false;
  bool hold = false;
  bool sent = false;
  bool received = false;
  bool file_attach = false;
};

/// The Crash and Hold a message is to have.
struct Flavour {
  bool crash = false;
  bool hold = false;
};

/// The flavour the action gives the message, or none when it is left alone: received or sent,
/// not a file attach while only file attaches are to change (`attach_only`), or no action. A
/// flavour that is already as asked is a change all the same: the DOS program wrote it back.
std::optional<Flavour> decide_flavour(const MailState& state, Action action, bool attach_only);

}  // namespace novra
