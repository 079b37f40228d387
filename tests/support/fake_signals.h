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
    if (on_release_) on_release_();
    waiting_ = false;
  }

  bool waiting() const override { return waiting_; }
  /// A signal comes while they are held: it waits until the release.
  void arrive() { waiting_ = held_; }

  int holds() const { return holds_; }
  bool held() const { return held_; }
  /// Called at each hold and each release.
  void on_hold(std::function<void()> f) { on_hold_ = std::move(f); }
  void on_release(std::function<void()> f) { on_release_ = std::move(f); }

 private:
  int holds_ = 0;
  bool held_ = false;
  bool waiting_ = false;
  std::function<void()> on_hold_;
  std::function<void()> on_release_;
};

}  // namespace novra
