// Real faults of a real Linux machine, not simulated ones: a file system mounted read-only (CI
// runs as root, which ignores permission bits, so only a mount gives EROFS), a file whose owner
// write bit is clear, and a folder of 20,000 messages handled under a descriptor limit so tight
// that one leaked descriptor per message would stop the run within a few dozen files.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "netmail/header.h"
#include "platform/posix_platform.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

std::string report(const std::string& code, const std::string& at) {
  return error_report(code, at);
}

int open_descriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// A tmpfs of its own, in a mount namespace of this process only, filled and then remounted
// read-only. Needs CAP_SYS_ADMIN (root on CI); `why_not` says what failed otherwise.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& at) : at_(at) {
    if (unshare(CLONE_NEWNS) != 0) {
      why_not_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      return;
    }
    // Nothing mounted here may reach the machine's own mount table.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_not_ = std::string("making / private: ") + std::strerror(errno);
      return;
    }
    if (mount("novra-test", at.c_str(), "tmpfs", 0, "size=1m") != 0) {
      why_not_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~ReadOnlyMount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool make_read_only() {
    if (mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      why_not_ = std::string("remounting read-only: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string& why_not() const { return why_not_; }
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  std::string why_not_;
  bool mounted_ = false;
};

TEST(RealFaults, AReadOnlyMountIsFineUntilAHeaderMustBeWritten) {
  TempDir dir;
  ReadOnlyMount mnt(dir.path());
  if (!mnt.mounted()) GTEST_SKIP() << "no read-only mount could be set up: " << mnt.why_not();
  dir.write("NOVRA.CFG", "netmail\r\n");
  dir.write("netmail/17.MSG", make_message({.attr = 0x0100}));
  if (!mnt.make_read_only()) GTEST_SKIP() << "no read-only mount could be set up: " << mnt.why_not();
  const auto before = dir.files();
  {
    // Opened for reading as DOS opens a file on a write-protected disk; nothing to write.
    PosixFileSystem posix(dir.path());
    const RunResult r = run_whole(posix, {"250/99", "/C"});
    EXPECT_EQ(r.out, header_lines("netmail\\") + progress("17") + end_of_scan() + summary(0));
    EXPECT_EQ(r.exit_code, 0);
  }
  {
    // 17.MSG must be written: failure 70, a write-protected medium, at stage 1090.
    PosixFileSystem posix(dir.path());
    const RunResult r = run_whole(posix, {"250/10", "/C"});
    EXPECT_EQ(r.out, header_lines("netmail\\") + progress("17") + report("70", "1090"));
    EXPECT_EQ(r.exit_code, 0);
  }
  EXPECT_EQ(dir.files(), before);
}

TEST(RealFaults, AFileWithoutItsOwnerWriteBitIsReportedAndNeverWritten) {
  // As root the open for writing would succeed, so an unchanged file shows it was never tried.
  TempDir dir;
  dir.write("NOVRA.CFG", "netmail\r\n");
  dir.write("netmail/5.MSG", make_message({.attr = 0x0100}));
  dir.write("netmail/6.MSG", make_message({.attr = 0x0100}));
  dir.set_owner_writable("netmail/5.MSG", false);
  const auto before = dir.files();
  PosixFileSystem posix(dir.path());
  const RunResult r = run_whole(posix, {"250/10", "/C"});
  // The folder's own order decides which comes first.
  const std::string five = "\r\n\aSkipping #5 DOS Read-Only bit set\r\n";
  const std::string six = progress("6") + "CRASHing #6 to 250/10.0\r\n";
  const std::string head = header_lines("netmail\\");
  const std::string tail = end_of_scan() + summary(1);
  EXPECT_TRUE(r.out == head + five + six + tail || r.out == head + six + five + tail) << r.out;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.read("netmail/5.MSG"), before.at("netmail/5.MSG"));
  EXPECT_EQ(attribute_of(dir.read("netmail/6.MSG")), 0x0102);
}

TEST(RealFaults, TwentyThousandMessagesLeakNoDescriptor) {
  constexpr int kMessages = 20000;
  TempDir dir;
  dir.write("NOVRA.CFG", "netmail\r\n");
  // Values up to 20,000 stay below the 32,767 that ends a run; the forms of names vary.
  for (int n = 1; n <= kMessages; ++n) {
    const std::string number = (n % 7 == 0 ? std::string("0") : std::string()) + std::to_string(n);
    const std::string ext = n % 5 == 0 ? ".msg" : ".MSG";
    dir.write("netmail/" + number + ext, make_message({.attr = 0x0100}));
  }
  PosixFileSystem posix(dir.path());
  const int open_before = open_descriptors();

  // A handful of descriptors to spare: a leak of one per message fails an open within a few
  // dozen messages, and the run then passes the rest over without changing them.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(open_before + 16);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const RunResult r = run_whole(posix, {"250/10", "/C"});
  setrlimit(RLIMIT_NOFILE, &saved);

  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(r.out.ends_with(summary(kMessages))) << r.out.substr(r.out.size() - 200);
  EXPECT_EQ(open_descriptors(), open_before);
  int crashed = 0;
  for (const auto& [path, bytes] : dir.files()) {
    if (path.starts_with("netmail/") && attribute_of(bytes) == 0x0102) ++crashed;
  }
  EXPECT_EQ(crashed, kMessages);
}

volatile sig_atomic_t g_terminated = 0;
std::size_t g_out_at_signal = 0;
const FakeConsole* g_console = nullptr;

void on_terminate(int) {
  g_terminated = 1;
  g_out_at_signal = g_console->out().size();
}

// The same with the real handler: a SIGTERM that arrives during the write is delivered after the
// close, before the report line (a console could block on the line: the run never waits for it).
TEST(Signals, ARealTerminateDuringTheWriteArrivesBeforeTheLine) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = on_terminate;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &action, &before), 0);
  MemoryFileSystem fs;
  fs.add_file("17.MSG", make_message({}));
  FaultyFileSystem faulty(fs);
  faulty.add(file_changes_before(FsCall::kWrite, 1, "17.MSG", [](auto&) { raise(SIGTERM); }));
  FakeConsole console;
  PosixSignals signals;
  g_console = &console;
  g_terminated = 0;
  EXPECT_EQ(run_whole(faulty, {"250/10", "/C"}, {.console = &console, .signals = &signals}).exit_code,
            1);
  sigaction(SIGTERM, &before, nullptr);
  ASSERT_EQ(g_terminated, 1);
  EXPECT_EQ(attribute_of(fs.file("17.MSG")), 0x0102);
  EXPECT_EQ(g_out_at_signal, console.out().find("CRASHing #17 to 250/10.0\r\n"));
}

}  // namespace
}  // namespace novra
