// A console that keeps every byte, and can be told to take only part of each write.
#pragma once

#include <string>

#include "platform/platform.h"

namespace novra {

class FakeConsole final : public Console {
 public:
  IoResult write(std::string_view bytes) override {
    ++writes_;
    if (fail_) return {0, SysErr::kIo};
    std::size_t n = bytes.size();
    if (max_per_write_ != 0 && n > max_per_write_) n = max_per_write_;
    if (interrupt_next_) {
      interrupt_next_ = false;
      return {0, SysErr::kInterrupted};
    }
    out_.append(bytes.substr(0, n));
    interrupt_next_ = interrupt_every_;
    return {n, SysErr::kNone};
  }

  const std::string& out() const { return out_; }
  void clear() { out_.clear(); }
  int writes() const { return writes_; }
  /// Each write takes at most `n` bytes (0: all).
  void take_at_most(std::size_t n) { max_per_write_ = n; }
  /// Every other write call is interrupted by a signal.
  void interrupt_every_other(bool on) { interrupt_every_ = on; }
  /// Every write fails (a closed pipe, a full disk).
  void fail_all(bool on) { fail_ = on; }

 private:
  std::string out_;
  int writes_ = 0;
  std::size_t max_per_write_ = 0;
  bool interrupt_every_ = false;
  bool interrupt_next_ = false;
  bool fail_ = false;
};

}  // namespace novra
