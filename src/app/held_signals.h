// The signals that end a run from outside, held while a store changes its files, so that a
// change and its report line are made whole before the run may end.
#pragma once

#include <exception>

#include "platform/platform.h"

namespace novra {

/// Signals held for as long as the object lives. A failure that ends the run leaves them held:
/// the run lets them through once its error report is out.
class HeldSignals {
 public:
  explicit HeldSignals(Signals& signals)
      : signals_(signals), failures_(std::uncaught_exceptions()) {
    signals_.hold();
  }
  ~HeldSignals() {
    if (std::uncaught_exceptions() == failures_) signals_.release();
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  Signals& signals_;
  int failures_;  // exceptions under way when the signals were held
};

}  // namespace novra
