// The Crash and Hold decision.
#include "mail/flavour.h"

namespace novra {

// Works out the Crash and Hold a message should end up with; the tests that leave it alone come
// before the action is looked at.
std::optional<Flavour> decide_flavour(const MailState& state, Action action, bool attach_only) {
  if (state.received || state.sent) return std::nullopt;
  if (attach_only && !state.file_attach) return std::nullopt;
  // Starting from the stored pair lets a single strip keep the other bit.
  Flavour to{state.crash, state.hold};
  switch (action) {
    case Action::kNone: return std::nullopt;
    case Action::kCrash: to = {true, false}; break;
    case Action::kHold: to = {false, true}; break;
    case Action::kStripCrash: to.crash = false; break;
    case Action::kStripHold: to.hold = false; break;
    case Action::kStripBoth: to = {false, false}; break;
  }
  return to;
}

}  // namespace novra
