// The console cannot hurt the messages: the real binaries started with standard input, output or
// error closed never write console text into a message file, and a standard output that fails
// (a reader that stops after one line, a full disk) does not stop the run: it still does its
// whole job and returns its exit code (it says once on standard error that output was lost), and
// no SIGPIPE ends it halfway through the folder. A pipe that nobody reads never keeps INT, TERM
// or HUP from ending the run.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "reliability/spawn.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

const std::string kArgs[] = {"250/10", "/C"};

// Reads one line, CR LF included, byte by byte, then stops reading and closes the pipe: a
// reader that goes away after the first line.
std::string first_line_then_close(int fd) {
  std::string line;
  char c = 0;
  while (!line.ends_with("\r\n") && read(fd, &c, 1) == 1) line += c;
  close(fd);
  return line;
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    null_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_, 0);
  }
  void TearDown() override { close(null_); }

  // NOVRA.CFG and `count` messages to 250/10, numbered from 1.
  void make_netmail(int count) {
    dir.write("NOVRA.CFG", "netmail\r\n");
    for (int n = 1; n <= count; ++n) {
      dir.write("netmail/" + std::to_string(n) + ".MSG",
                make_message({.attr = 0x0100, .text = "Message " + std::to_string(n) + "\r"}));
    }
    before = dir.files();
  }

  // Every message crashed, nothing else changed.
  std::map<std::string, std::string> all_crashed() const {
    auto want = before;
    for (auto& [path, bytes] : want) {
      if (path.ends_with(".MSG")) {
        const auto crash = static_cast<uint16_t>((attribute_of(bytes) | 0x0002) & ~0x0200);
        bytes = with_attributes(bytes, crash);
      }
    }
    return want;
  }

  Stream null() const { return {null_}; }

  TempDir dir;
  std::map<std::string, std::string> before;

 private:
  int null_ = -1;
};

TEST_F(StreamsTest, ClosedStandardStreamsNeverPutConsoleTextIntoAMessage) {
  const struct {
    const char* name;
    bool in, out, err;
  } cases[] = {
      {"standard input", true, false, false},  {"standard output", false, true, false},
      {"standard error", false, false, true},  {"input and output", true, true, false},
      {"all three", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " closed");
    make_netmail(3);
    const Stream closed{Stream::kClosed};
    const int pid = spawn(NOVRA_INSTANT_BIN, {kArgs[0], kArgs[1]}, dir.path(),
                          c.in ? closed : null(), c.out ? closed : null(), c.err ? closed : null());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_text(wait_for(pid)), "exit 3");
    EXPECT_EQ(dir.files(), all_crashed());
    // Texts that go out while a message is open: the /F notice, and the kept texts a
    // diagnostic (a zoned address meets a message without an INTL line) writes out first.
    for (const char* switches : {"/C/F", "/C"}) {
      make_netmail(3);
      const std::string address = std::string(switches) == "/C" ? "2:250/10" : kArgs[0];
      const int other_pid = spawn(NOVRA_INSTANT_BIN, {address, switches}, dir.path(),
                                  c.in ? closed : null(), c.out ? closed : null(),
                                  c.err ? closed : null());
      ASSERT_GT(other_pid, 0);
      EXPECT_EQ(exit_text(wait_for(other_pid)), "exit 0");
      EXPECT_EQ(dir.files(), before);
    }
  }
}

// The control case: the same start without descriptors 0-2 taken first lets a message file get
// number 1, and the console writes into it. This is what the test above would see.
TEST_F(StreamsTest, WithoutTheReservationTheConsoleWritesIntoAMessage) {
  make_netmail(3);
  const Stream closed{Stream::kClosed};
  // Standard output is no terminal, so the run keeps its texts and writes them out at its flush
  // points; the diagnostic about a message without an INTL line, which a zoned address brings,
  // is one of them, and comes while the first message is open.
  const int pid =
      spawn(NOVRA_UNGUARDED_BIN, {"2:250/10", "/C"}, dir.path(), closed, closed, closed);
  ASSERT_GT(pid, 0);
  (void)wait_for(pid);
  const std::string message = dir.read("netmail/1.MSG");
  EXPECT_NE(message.find("Scanning netmail"), std::string::npos) << message;
}

// A reader that stops after the first line, as `novra 250/10 /C | head -1` does. The folder is
// big enough that its console output overfills the pipe, so the run must write on after the
// reader has gone. The program without its guard dies of SIGPIPE there: the control case.
TEST_F(StreamsTest, AReaderThatStopsAfterOneLineDoesNotStopTheRun) {
  for (const bool guarded : {true, false}) {
    SCOPED_TRACE(guarded ? "novra" : "without ignoring SIGPIPE");
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // Each message prints a progress text and a report line, more than 60 bytes.
    make_netmail(std::max(300, 3 * capacity / 60));
    const int pid = spawn(guarded ? NOVRA_INSTANT_BIN : NOVRA_UNGUARDED_BIN, {kArgs[0], kArgs[1]},
                          dir.path(), null(), {fds[1]}, null());
    ASSERT_GT(pid, 0);
    close(fds[1]);
    const std::string first = first_line_then_close(fds[0]);
    EXPECT_EQ(first, "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n");
    if (guarded) {
      EXPECT_EQ(exit_text(wait_for(pid)), "exit 255");
      EXPECT_EQ(dir.files(), all_crashed());
    } else {
      EXPECT_EQ(exit_text(wait_for(pid)), "killed by signal " + std::to_string(SIGPIPE));
      EXPECT_NE(dir.files(), all_crashed());
    }
  }
}

// The same with the real program and its real clock: the reader is gone during the pause after
// the first title line, so every later line meets a closed pipe (this run takes about 8 seconds).
TEST_F(StreamsTest, TheRealProgramOutlivesAReaderThatStopsAfterOneLine) {
  make_netmail(2);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const int pid = spawn(NOVRA_BIN, {kArgs[0], kArgs[1]}, dir.path(), null(), {fds[1]}, null());
  ASSERT_GT(pid, 0);
  close(fds[1]);
  const std::string first = first_line_then_close(fds[0]);
  EXPECT_EQ(exit_text(wait_for(pid)), "exit 2");
  EXPECT_EQ(dir.files(), all_crashed());
}

TEST_F(StreamsTest, AFullDiskUnderStandardOutputStillChangesEveryMessage) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full on this machine: the full-disk console is not tried";
  make_netmail(3);
  const int pid = spawn(NOVRA_INSTANT_BIN, {kArgs[0], kArgs[1]}, dir.path(), null(), {full}, null());
  close(full);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(exit_text(wait_for(pid)), "exit 3");
  EXPECT_EQ(dir.files(), all_crashed());
}

// With standard output on a full disk the run does all its work and says once, on standard error,
// that its output is lost; for a script that is the error status.
TEST_F(StreamsTest, OutputLostToAFullDiskIsToldOnceOnStandardError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  make_netmail(3);
  const std::string told =
      "novra: cannot write to standard output (the disk is full): the console output is "
      "incomplete\n";
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(for_scripts ? "--exit-status" : "the DOS exit code");
    dir.write("NOVRA.CFG", "netmail\r\n");
    for (const auto& [path, bytes] : before) dir.write(path, bytes);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    TempDir errors;
    errors.write("err", "");
    const int err = open(errors.at("err").c_str(), O_WRONLY | O_CLOEXEC);
    std::vector<std::string> args(std::begin(kArgs), std::end(kArgs));
    if (for_scripts) args.insert(args.begin(), "--exit-status");
    const int pid = spawn(NOVRA_INSTANT_BIN, args, dir.path(), null(), {full}, {err});
    close(full);
    close(err);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_text(wait_for(pid)), for_scripts ? "exit 74" : "exit 3");
    EXPECT_EQ(errors.read("err"), told);
    EXPECT_EQ(dir.files(), all_crashed());
  }
}

// A reader that keeps the pipe open but reads nothing: once the pipe is full every console write
// blocks, and each of INT, TERM and HUP still ends the run within a second. A message is either
// changed whole or not at all.
TEST_F(StreamsTest, ASignalEndsARunBlockedOnAPipeNobodyReads) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    make_netmail(std::max(300, 3 * capacity / 60));
    const int pid = spawn(NOVRA_INSTANT_BIN, {"--no-pause", kArgs[0], kArgs[1]}, dir.path(),
                          null(), {fds[1]}, null());
    ASSERT_GT(pid, 0);
    close(fds[1]);
    // Until the pipe is full but for less than a write (10 s at most), and a moment more for
    // the run to block in its next write.
    int queued = 0;
    for (int i = 0; i < 1000 && queued + 4096 < capacity; ++i) {
      usleep(10000);
      ASSERT_EQ(ioctl(fds[0], FIONREAD, &queued), 0);
    }
    EXPECT_GE(queued + 4096, capacity) << "the pipe never filled";
    usleep(100000);
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    int waited_ms = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && waited_ms < 1000) {
      usleep(10000);
      waited_ms += 10;
    }
    if (waited_ms >= 1000) {
      kill(pid, SIGKILL);
      (void)wait_for(pid);
      ADD_FAILURE() << "the run outlived the signal by a second";
    } else {
      EXPECT_EQ(exit_text(status), "killed by signal " + std::to_string(sig));
    }
    close(fds[0]);
    const auto crashed_whole = all_crashed();
    for (const auto& [path, bytes] : dir.files()) {
      EXPECT_TRUE(bytes == before.at(path) || bytes == crashed_whole.at(path)) << path;
    }
  }
}

// In the test process: a console that fails every write, and one that takes one byte per write
// and is interrupted every other time.
TEST(ConsoleFaults, AFailingOrChoppyConsoleChangesNothingOfTheRun) {
  const auto run = [](FakeConsole& console, MemoryFileSystem& fs) {
    fs.add_file("1.MSG", make_message({.attr = 0x0100}));
    fs.add_file("2.MSG", make_message({.attr = 0x0200}));
    return run_whole(fs, {kArgs[0], kArgs[1]}, {.console = &console}).exit_code;
  };
  FakeConsole clean_console;
  MemoryFileSystem clean;
  ASSERT_EQ(run(clean_console, clean), 2);

  FakeConsole failing;
  failing.fail_all(true);
  MemoryFileSystem with_failing;
  EXPECT_EQ(run(failing, with_failing), 2);
  EXPECT_EQ(with_failing.files(), clean.files());

  FakeConsole choppy;
  choppy.take_at_most(1);
  choppy.interrupt_every_other(true);
  MemoryFileSystem with_choppy;
  EXPECT_EQ(run(choppy, with_choppy), 2);
  EXPECT_EQ(choppy.out(), clean_console.out());
  EXPECT_EQ(with_choppy.files(), clean.files());
}

}  // namespace
}  // namespace novra
