// The signals that end a run from outside, held while a store changes its files, so that a
// change and its report line are made whole before the run may end.
#pragma once

#include <exception>

#include "app/output.h"
#include "platform/platform.h"

namespace novra {

/// Signals held for as long as the object lives. A failure that ends the run leaves them held:
/// the run lets them through once its error report is out. Given the output whose report lines
/// are kept, a signal that waits lets them out first: the lines of the changes made are never
/// lost with the process.
class HeldSignals {
 public:
  explicit HeldSignals(Signals& signals, Output* kept = nullptr)
      : signals_(signals), kept_(kept), failures_(std::uncaught_exceptions()) {
    signals_.hold();
  }
  ~HeldSignals() {
    if (std::uncaught_exceptions() != failures_) return;
    if (kept_ != nullptr && signals_.waiting()) kept_->flush();
    signals_.release();
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  Signals& signals_;
  Output* kept_;  // report lines kept until a flush, or none
  int failures_;  // exceptions under way when the signals were held
};

}  // namespace novra
