// Starting a real NOVRA binary with its standard descriptors closed, on a pipe or on a file.
#pragma once

#include <string>
#include <vector>

namespace novra {

/// What to give the child as descriptor 0, 1 or 2.
struct Stream {
  static constexpr int kClosed = -1;
  static constexpr int kInherit = -2;
  int fd = kInherit;  // kClosed, kInherit or a descriptor of the parent to put there
};

/// Starts `binary` with `args` in folder `cwd`, with descriptors 0, 1 and 2 as given; returns
/// the child's process id (negative when fork failed). Every other descriptor of the parent is
/// closed in the child.
int spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
          Stream in, Stream out, Stream err);

/// Waits for the child; the raw status of waitpid.
int wait_for(int pid);

/// What a bounded run of a binary left: its standard output and error, and how it ended.
struct BoundedRun {
  std::string out;
  std::string err;
  int exit_code = -1;     // -1 when it did not exit by itself
  bool timed_out = false;  // killed after the bound: it hung
};

/// Runs `binary` in `cwd` with standard input from /dev/null and output and error in temporary
/// files; a child still running after `seconds` is killed, so that a regression that hangs
/// fails instead of hanging the test.
BoundedRun run_bounded(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, int seconds = 20);

}  // namespace novra
