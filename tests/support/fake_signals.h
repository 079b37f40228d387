// Signals that are never sent: the fake logs when they are held and let through, so a test can
// see what a run did while they waited.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace novra {

class FakeSignals final : public Signals {
 public:
  void hold() override {
    ++holds_;
    held_ = true;
    if (on_hold_) on_hold_();
  }
  void release() override {
    held_ = false;
    if (waiting_) ++ended_;
    if (on_release_) on_release_();
    waiting_ = false;
    time_up_ = false;
  }

  bool waiting() const override { return waiting_; }
  bool held() const override { return held_; }
  void output_pending(bool pending) override { pending_ = pending; }
  bool time_up() const override { return time_up_; }

  /// A signal comes: it waits while they are held or console bytes are pending, until the
  /// release; at any other moment it would have ended the process at once, and nothing happens.
  /// True when it waits.
  bool arrive() {
    waiting_ = held_ || pending_;
    return waiting_;
  }
  /// The waiting signal's second is over.
  void run_out_of_time() { time_up_ = waiting_; }

  int holds() const { return holds_; }
  /// How many times a release let a waiting signal through: the run would have ended there.
  int ended() const { return ended_; }
  bool pending() const { return pending_; }
  /// Called at each hold and each release.
  void on_hold(std::function<void()> f) { on_hold_ = std::move(f); }
  void on_release(std::function<void()> f) { on_release_ = std::move(f); }

 private:
  int holds_ = 0;
  int ended_ = 0;
  bool held_ = false;
  bool waiting_ = false;
  bool pending_ = false;
  bool time_up_ = false;
  std::function<void()> on_hold_;
  std::function<void()> on_release_;
};

}  // namespace novra
