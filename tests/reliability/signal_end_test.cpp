// INT, TERM and HUP end every run of the real program within a second, in every store and mode,
// while its standard output is a pipe that is full and that nobody reads: when the signal comes
// the run is blocked on a console write, in the middle of a walk or while a change is under way
// (a JAM base's lines are kept under its lock, an outbound node's line is made under its flag).
// A second after the signal every lock and flag is free. A reader that wakes up after the signal
// gets the line of every change made; a console that takes nothing loses its lines, and
// standard error says so.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "jam/format.h"
#include "reliability/spawn.h"
#include "support/jam_base.h"
#include "support/messages.h"
#include "support/packets.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

enum class Store { kFolder, kJam, kOutbound };

// Enough changes to fill a pipe of one page many times over.
constexpr int kChanges = 600;
constexpr int kPipeBytes = 4096;

const char* name_of(Store store) {
  switch (store) {
    case Store::kFolder: return "folder";
    case Store::kJam: return "JAM base";
    case Store::kOutbound: return "outbound";
  }
  return "";
}

std::string hex4(int value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// How a run ended: its status (none when it outlived the bound), what the pipe gave the reader,
// standard error, and what was still held when the bound was over.
struct Ended {
  std::optional<int> status;
  std::string out;
  std::string err;
  std::string still_held;
};

// One store in a folder of its own, and the run on it.
class Scene {
 public:
  explicit Scene(Store store) : store_(store) {
    if (store == Store::kFolder) {
      dir.write("NOVRA.CFG", "netmail\r\n");
      for (int n = 1; n <= kChanges; ++n) {
        dir.write("netmail/" + std::to_string(n) + ".MSG", make_message({.attr = 0x0100}));
      }
    } else if (store == Store::kJam) {
      JamBaseFields fields;
      fields.messages.resize(kChanges);
      base_ = build_jam_base(fields);
      write_jam_base(dir, "netmail", base_);
    } else {
      dir.make_folder("outb");
      for (int node = 1; node <= kChanges; ++node) {
        dir.write("outb/00fa" + hex4(node) + ".out", make_packet({"n" + std::to_string(node) + "\r"}));
      }
    }
    dir.write("run.lock", "");
  }

  std::vector<std::string> args(const std::string& mode) const {
    std::vector<std::string> a = {"--no-pause", "--lock", "run.lock"};
    if (!mode.empty()) a.push_back(mode);
    switch (store_) {
      case Store::kFolder: a.insert(a.end(), {"250/10", "/C"}); break;
      case Store::kJam: a.insert(a.end(), {"--jam", "netmail", "250/2", "/C"}); break;
      case Store::kOutbound:
        a.insert(a.end(), {"--outbound", "outb", "--zone", "2", "250/ALL", "/C"});
        break;
    }
    return a;
  }

  // The messages (or nodes) changed on disk.
  std::set<int> changed() const {
    std::set<int> numbers;
    for (int n = 1; n <= kChanges; ++n) {
      bool crashed = false;
      switch (store_) {
        case Store::kFolder:
          crashed = (attribute_of(dir.read("netmail/" + std::to_string(n) + ".MSG")) & 0x0002) != 0;
          break;
        case Store::kJam: {
          const std::string jhr = dir.read("netmail.jhr");
          const std::size_t at = base_.header_offsets.at(static_cast<uint32_t>(n)) + jam::kAttributeOffset;
          const auto attribute = static_cast<uint32_t>(static_cast<unsigned char>(jhr[at])) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(jhr[at + 1])) << 8 |
                                 static_cast<uint32_t>(static_cast<unsigned char>(jhr[at + 2])) << 16 |
                                 static_cast<uint32_t>(static_cast<unsigned char>(jhr[at + 3])) << 24;
          crashed = (attribute & jam::kAttrCrash) != 0;
          break;
        }
        case Store::kOutbound:
          crashed = access(dir.at("outb/00fa" + hex4(n) + ".cut").c_str(), F_OK) == 0;
          break;
      }
      if (crashed) numbers.insert(n);
    }
    return numbers;
  }

  // The messages (or nodes) whose line the output holds.
  std::set<int> reported(const std::string& out) const {
    const std::string lead = store_ == Store::kOutbound ? "CRASHing 2:250/" : "CRASHing #";
    const std::string after = store_ == Store::kOutbound ? ".0 (" : " ";
    std::set<int> numbers;
    for (std::size_t at = out.find(lead); at != std::string::npos; at = out.find(lead, at + 1)) {
      const std::size_t digits = at + lead.size();
      std::size_t end = digits;
      while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
      if (end > digits && out.compare(end, after.size(), after) == 0) {
        numbers.insert(std::stoi(out.substr(digits, end - digits)));
      }
    }
    return numbers;
  }

  // What of the run's locks and flags another program could not have now: empty when all free.
  std::string held() const {
    std::string held;
    const auto flock_free = [](const std::string& path, int flags) {
      const int fd = open(path.c_str(), flags | O_CLOEXEC);
      if (fd < 0) return false;
      const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
      close(fd);
      return free;
    };
    if (!flock_free(dir.at("run.lock"), O_RDONLY)) held += "the --lock file; ";
    if (store_ == Store::kFolder && !flock_free(dir.at("netmail"), O_RDONLY | O_DIRECTORY)) {
      held += "the folder's lock; ";
    }
    if (store_ == Store::kJam) {
      const int fd = open(dir.at("netmail.jhr").c_str(), O_RDWR | O_CLOEXEC);
      struct flock byte0 {};
      byte0.l_type = F_WRLCK;
      byte0.l_whence = SEEK_SET;
      byte0.l_len = 1;
      if (fd < 0 || fcntl(fd, F_SETLK, &byte0) != 0) held += "byte 0 of netmail.jhr; ";
      if (fd >= 0) close(fd);
    }
    if (store_ == Store::kOutbound) {
      for (const auto& [path, bytes] : dir.files()) {
        if (path.ends_with(".bsy") || path.ends_with(".novra") || path.ends_with(".claim")) {
          held += path + "; ";
        }
      }
    }
    return held;
  }

  // Starts the run with its output on a full pipe, signals it once it blocks, and, when `reads`,
  // reads the pipe from then on. A second after the signal whatever is still held is noted, and
  // a run still going is killed.
  Ended run(const std::string& mode, int sig, bool reads) {
    Ended ended;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return ended;
    (void)fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
    const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    TempDir errors;
    errors.write("err", "");
    const int err = open(errors.at("err").c_str(), O_WRONLY | O_CLOEXEC);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int pid = spawn(NOVRA_INSTANT_BIN, args(mode), dir.path(), {null}, {fds[1]}, {err});
    close(fds[1]);
    close(err);
    close(null);
    if (pid <= 0) {
      close(fds[0]);
      return ended;
    }
    // Until the pipe is full but for less than a line (10 s at most), and a moment more for the
    // run to block in its write.
    int queued = 0;
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 1000 && queued + 200 < capacity; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        gone = true;
        break;
      }
      usleep(10000);
      (void)ioctl(fds[0], FIONREAD, &queued);
    }
    if (gone) {
      ADD_FAILURE() << "the run ended before the pipe was full: " << exit_text(status);
      close(fds[0]);
      return ended;
    }
    usleep(100000);
    kill(pid, sig);
    const auto signalled = std::chrono::steady_clock::now();
    const auto since = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                   signalled)
          .count();
    };
    bool exited = false;
    bool pipe_open = reads;
    // The reader wakes a moment later: by then the run has seen the signal (a reader that took
    // bytes at once could let a write that was about to be cut short go through).
    if (reads) usleep(100000);
    char buffer[4096];
    while (since() < 1000) {
      if (pipe_open) {
        pollfd in{fds[0], POLLIN, 0};
        if (poll(&in, 1, 10) > 0) {
          const ssize_t n = read(fds[0], buffer, sizeof buffer);
          if (n > 0) ended.out.append(buffer, static_cast<std::size_t>(n));
          if (n <= 0) pipe_open = false;
        }
      } else {
        usleep(10000);
      }
      if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
      if (exited && !pipe_open) break;
    }
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    ended.still_held = held();
    if (exited) {
      ended.status = status;
    } else {
      kill(pid, SIGKILL);
      (void)wait_for(pid);
    }
    close(fds[0]);
    ended.err = errors.read("err");
    return ended;
  }

  TempDir dir;

 private:
  Store store_;
  JamBase base_;
};

struct Case {
  Store store;
  const char* mode;
};

const Case kCases[] = {
    {Store::kFolder, ""},   {Store::kFolder, "--plain"},   {Store::kFolder, "--quiet"},
    {Store::kJam, ""},      {Store::kJam, "--plain"},      {Store::kJam, "--quiet"},
    {Store::kOutbound, ""}, {Store::kOutbound, "--plain"}, {Store::kOutbound, "--quiet"},
};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Nobody ever reads: the lines the pipe did not take are lost, said on standard error, and the
// run ends with the signal's status within the second, its locks and flags free.
TEST(SignalEnd, APipeNobodyReadsKeepsNoRunNorLock) {
  int turn = 0;
  for (const Case& c : kCases) {
    const int sig = kSignals[turn++ % 3];
    SCOPED_TRACE(std::string(name_of(c.store)) + " " + c.mode + " " + strsignal(sig));
    Scene scene(c.store);
    const Ended ended = scene.run(c.mode, sig, false);
    if (!ended.status) {
      ADD_FAILURE() << "the run outlived the signal by a second; still held: " << ended.still_held;
      continue;
    }
    EXPECT_EQ(exit_text(*ended.status), "killed by signal " + std::to_string(sig));
    EXPECT_EQ(ended.still_held, "");
    EXPECT_TRUE(ended.err.ends_with("novra: standard output took nothing for a second after the "
                                    "signal: the console output is incomplete\n"))
        << ended.err;
  }
}

// A reader that wakes up just after the signal: the run writes what it holds, then ends with the
// signal's status; every change made has its line, and every line its change.
TEST(SignalEnd, AReaderWakingAtTheSignalGetsTheLineOfEveryChange) {
  int turn = 0;
  for (const Case& c : kCases) {
    const int sig = kSignals[turn++ % 3];
    SCOPED_TRACE(std::string(name_of(c.store)) + " " + c.mode + " " + strsignal(sig));
    Scene scene(c.store);
    const Ended ended = scene.run(c.mode, sig, true);
    if (!ended.status) {
      ADD_FAILURE() << "the run outlived the signal by a second; still held: " << ended.still_held;
      continue;
    }
    EXPECT_EQ(exit_text(*ended.status), "killed by signal " + std::to_string(sig));
    EXPECT_EQ(ended.still_held, "");
    EXPECT_EQ(ended.err, "");
    const std::set<int> made = scene.changed();
    EXPECT_FALSE(made.empty());
    // The base's and the outbound's lines wait for the last change: only the folder's come
    // between its changes.
    if (c.store == Store::kFolder) {
      EXPECT_LT(made.size(), static_cast<std::size_t>(kChanges)) << "the signal came after the run";
    }
    EXPECT_EQ(scene.reported(ended.out), made);
  }
}

// Everything a reader reads of `fd` until its end; a run that keeps it open past `seconds` is
// killed.
std::string read_to_end(int fd, int pid, int seconds) {
  std::string out;
  char buffer[4096];
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the run kept its output open for " << seconds << " seconds";
      break;
    }
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// The real program on a folder, its output read as it comes, signalled at a random moment of
// its run, many times: a message changed as the signal came has its line all the same.
TEST(SignalEnd, AtARandomMomentAFolderRunLeavesNoChangeWithoutItsLine) {
  const char* const modes[] = {"", "--plain", "--quiet"};
  const auto start_run = [](Scene& scene, const std::string& mode, int& out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int pid =
        spawn(NOVRA_INSTANT_BIN, scene.args(mode), scene.dir.path(), {null}, {fds[1]}, {null});
    close(fds[1]);
    close(null);
    out = fds[0];
    return pid;
  };
  // How long a whole run takes here, to spread the signals over it.
  long run_us = 0;
  {
    Scene scene(Store::kFolder);
    int out = -1;
    const auto start = std::chrono::steady_clock::now();
    const int pid = start_run(scene, "--quiet", out);
    ASSERT_GT(pid, 0);
    (void)read_to_end(out, pid, 20);
    close(out);
    // The DOS exit code: the count of changes, at most 255.
    EXPECT_EQ(exit_text(wait_for(pid)), "exit 255");
    run_us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
  }
  std::mt19937 random(20270101);
  int cut_short = 0;
  for (int i = 0; i < 45; ++i) {
    const std::string mode = modes[i % 3];
    const int sig = kSignals[i % 3];
    SCOPED_TRACE(std::to_string(i) + " " + mode + " " + strsignal(sig));
    Scene scene(Store::kFolder);
    int out = -1;
    const int pid = start_run(scene, mode, out);
    ASSERT_GT(pid, 0);
    const long delay = std::uniform_int_distribution<long>(0, run_us)(random);
    std::string lines;
    // The reader reads meanwhile, as a log's writer does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd in{out, POLLIN, 0};
      if (poll(&in, 1, 1) <= 0) continue;
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      lines.append(buffer, static_cast<std::size_t>(n));
    }
    kill(pid, sig);
    lines += read_to_end(out, pid, 5);
    close(out);
    const std::string ended = exit_text(wait_for(pid));
    if (ended != "exit 255") {
      EXPECT_EQ(ended, "killed by signal " + std::to_string(sig));
      ++cut_short;
    }
    EXPECT_EQ(scene.reported(lines), scene.changed());
    EXPECT_EQ(scene.held(), "");
  }
  EXPECT_GT(cut_short, 10) << "too few signals came during a run";
}

}  // namespace
}  // namespace novra
