// A console that keeps every byte and every write, and can be told to take only part of each
// write, to be interrupted, or to fail.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

class FakeConsole final : public Console {
 public:
  Result<std::size_t> write(std::string_view bytes) override {
    ++write_calls_;
    if (on_write_) on_write_();
    if (fail_) return SysErr::kIo;
    // A reader that reads nothing: the write blocks until a signal cuts it short.
    if (stalled_) return SysErr::kInterrupted;
    std::size_t n = bytes.size();
    if (max_per_write_ != 0 && n > max_per_write_) n = max_per_write_;
    if (interrupt_next_) {
      interrupt_next_ = false;
      return SysErr::kInterrupted;
    }
    out_.append(bytes.substr(0, n));
    chunks_.emplace_back(bytes.substr(0, n));
    interrupt_next_ = interrupt_every_;
    return n;
  }

  bool is_terminal() const override { return terminal_; }
  /// Says it is a file or a pipe (by default it says it is a terminal, so that every text of a
  /// run is a write of its own, as on DOS).
  void be_a_pipe() { terminal_ = false; }

  const std::string& out() const { return out_; }
  /// The bytes of each write that took any. Every console text of a run (a whole line with its
  /// CR LF, or one progress text) goes out in one write, so the chunks show where each line
  /// begins, even when a line holds bytes of a message.
  const std::vector<std::string>& chunks() const { return chunks_; }
  void clear() {
    out_.clear();
    chunks_.clear();
  }
  /// Write calls made, whether they took any bytes or not.
  int write_calls() const { return write_calls_; }
  /// Each write takes at most `n` bytes (0: all).
  void take_at_most(std::size_t n) { max_per_write_ = n; }
  /// Every other write call is interrupted by a signal.
  void interrupt_every_other(bool on) { interrupt_every_ = on; }
  /// Every write fails (a closed pipe, a full disk).
  void fail_all(bool on) { fail_ = on; }
  /// Every write takes nothing and is cut short by a signal (a full pipe nobody reads).
  void stall(bool on) { stalled_ = on; }
  /// Called at the start of each write call.
  void on_write(std::function<void()> f) { on_write_ = std::move(f); }

 private:
  std::string out_;
  std::vector<std::string> chunks_;
  int write_calls_ = 0;
  std::size_t max_per_write_ = 0;
  bool interrupt_every_ = false;
  bool interrupt_next_ = false;
  bool fail_ = false;
  bool stalled_ = false;
  bool terminal_ = true;
  std::function<void()> on_write_;
};

}  // namespace novra
