// Processes as a test says they are: this process's id, and the ids that run.
#pragma once

#include <set>

#include "platform/platform.h"

namespace novra {

class FakeProcesses final : public Processes {
 public:
  explicit FakeProcesses(uint32_t own = 4242) : own_(own) {}
  uint32_t own_id() override { return own_; }
  bool alive(uint32_t id) override { return id == own_ || running_.count(id) != 0; }

  /// Another run of NOVRA, or any program, starts under a new id.
  void set_own_id(uint32_t id) { own_ = id; }
  void set_running(uint32_t id) { running_.insert(id); }

 private:
  uint32_t own_;
  std::set<uint32_t> running_;
};

}  // namespace novra

namespace novra {

/// For runs that meet no busy flag: this process alone runs.
inline FakeProcesses& lone_process() {
  static FakeProcesses processes;
  return processes;
}

}  // namespace novra
