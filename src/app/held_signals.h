// The signals that end a run from outside, held while a store changes its files, so that a
// change and its report line are made whole before the run may end.
#pragma once

#include <exception>

#include "app/output.h"
#include "platform/platform.h"

namespace novra {

/// Signals held for as long as the object lives. A failure that ends the run leaves them held:
/// the run lets them through once its error report is out. A signal that waits at the end ends
/// the run there, once the output has written what it keeps (for about a second at most): the
/// lines of the changes made are never lost with the process, and no console keeps it running.
class HeldSignals {
 public:
  HeldSignals(Signals& signals, Output& out)
      : signals_(signals), out_(out), failures_(std::uncaught_exceptions()) {
    signals_.hold();
  }
  ~HeldSignals() {
    if (std::uncaught_exceptions() != failures_) return;
    out_.release_signals();
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  Signals& signals_;
  Output& out_;
  int failures_;  // exceptions under way when the signals were held
};

}  // namespace novra
