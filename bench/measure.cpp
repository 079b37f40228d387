// Runs one program and reports its wall time, CPU time, peak resident memory and exit code.
//
//   novra_bench_measure <folder> <stdout file> <program> [args...]
//
// The program runs in <folder> with its standard output on <stdout file>, or, with the name
// "|pipe", on a pipe that this launcher reads and throws away as it fills, as a log collector
// does. Prints one line: "<wall seconds> <cpu seconds> <peak KiB> <exit code>".
//
// Why a program of its own: Linux counts in a child's peak memory the memory of the process it was
// started from, up to its exec (a vfork child execs from the parent's memory, a fork child from a
// copy of it). Started from the benchmark's Python, every figure would read as Python's size.
// This launcher is linked statically and touches little memory, so what wait4 reports is the
// measured program's own peak.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: novra_bench_measure <folder> <stdout file> <program> [args...]\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const bool to_pipe = std::strcmp(argv[2], "|pipe") == 0;
  int fds[2] = {-1, -1};
  if (to_pipe) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
      std::perror("pipe2");
      return 2;
    }
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[3], &actions, nullptr, argv + 3, environ);
  if (err != 0) {
    std::fprintf(stderr, "cannot start %s: error %d\n", argv[3], err);
    return 2;
  }
  if (to_pipe) {
    close(fds[1]);
    static char sink[1 << 16];
    while (read(fds[0], sink, sizeof sink) > 0) {
    }
    close(fds[0]);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.9f %.6f %ld %d\n", seconds(end) - seconds(start),
              seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss, code);
  return 0;
}
