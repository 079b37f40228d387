// Real faults of a real Linux machine, not simulated ones: a file system mounted read-only (CI
// runs as root, which ignores permission bits, so only a mount gives EROFS), a file whose owner
// write bit is clear, and a folder of 20,000 messages handled under a descriptor limit so tight
// that one leaked descriptor per message would stop the run within a few dozen files.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "netmail/header.h"
#include "platform/posix_platform.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/packets.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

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
    EXPECT_EQ(r.out, header_lines("netmail\\") + progress("17") + error_report("70", "1090"));
    EXPECT_EQ(r.exit_code, 0);
  }
  EXPECT_EQ(dir.files(), before);
}

// An outbound on a read-only mount: a dry run says what would change; a run ends with the DOS
// report of a write-protected medium at the first node's busy flag, named with its outbound on
// standard error, and nothing is written.
TEST(RealFaults, AReadOnlyOutboundEndsAtTheFirstFlagNamingIt) {
  TempDir dir;
  ReadOnlyMount mnt(dir.path());
  if (!mnt.mounted()) GTEST_SKIP() << "no read-only mount could be set up: " << mnt.why_not();
  const std::string packet = make_packet({"one\r"});
  dir.write("outb/00fa0002.out", packet);
  dir.write("outb/00fa0003.out", packet);
  if (!mnt.make_read_only()) GTEST_SKIP() << "no read-only mount could be set up: " << mnt.why_not();
  const auto before = dir.files();
  const std::vector<std::string> args = {"--outbound", "outb", "--zone", "2", "--no-pause",
                                         "--exit-status", "250/ALL", "/C"};
  {
    PosixFileSystem posix(dir.path());
    std::vector<std::string> dry = args;
    dry.insert(dry.begin(), "--dry-run");
    const RunResult r = run_whole(posix, dry);
    EXPECT_NE(r.out.find("CRASHing 2:250/3.0 (normal to crash): 1 packet"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.exit_code, 0);
  }
  {
    PosixFileSystem posix(dir.path());
    const RunResult r = run_whole(posix, args);
    EXPECT_EQ(r.out, outbound_header_lines("outb") + error_report("70", "2"));
    EXPECT_EQ(r.err,
              "novra: error 70: the outbound \"outb\" is on a read-only file system, so "
              "outb/00fa0002.bsy could not be written; no node after the last report line was "
              "changed; mount it read-write (--dry-run shows what would change)\n");
    EXPECT_EQ(r.exit_code, 74);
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

// What a run as the user nobody left: standard output and error, the exit status; `why_not`
// says why it could not be run so.
struct RunAsNobody {
  std::string out;
  std::string err;
  int exit_code = -1;
  std::string why_not;
};

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs the real program in `cwd` in a child that has dropped root's privileges for nobody's,
// and checked that it has: no file of root's may then be opened for writing.
RunAsNobody run_as_nobody(const std::vector<std::string>& args, const std::string& cwd,
                          const std::string& root_file) {
  RunAsNobody result;
  if (geteuid() != 0) {
    result.why_not = "the tests do not run as root, so no user without write permission can be "
                     "made to run NOVRA";
    return result;
  }
  TempDir streams;
  const int out = ::open(streams.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(streams.at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  constexpr int kCannotDrop = 90;
  constexpr int kStillPrivileged = 91;
  constexpr int kCannotRun = 92;
  const pid_t pid = fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 ||
        setuid(kNobody) != 0) {
      _exit(kCannotDrop);
    }
    if (getuid() != kNobody || geteuid() != kNobody || getegid() != kNogroup ||
        ::open(root_file.c_str(), O_WRONLY) >= 0 || errno != EACCES || setuid(0) == 0) {
      _exit(kStillPrivileged);
    }
    if (::access(NOVRA_INSTANT_BIN, X_OK) != 0) _exit(kCannotRun);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(NOVRA_INSTANT_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(NOVRA_INSTANT_BIN, argv.data());
    _exit(kCannotRun);
  }
  ::close(out);
  ::close(err);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    result.why_not = "the child run as nobody did not end by itself";
    return result;
  }
  result.exit_code = WEXITSTATUS(status);
  switch (result.exit_code) {
    case kCannotDrop: result.why_not = "setgid/setuid to nobody failed"; return result;
    case kStillPrivileged: result.why_not = "the child kept root's privileges"; return result;
    case kCannotRun: result.why_not = "nobody may not run " NOVRA_INSTANT_BIN; return result;
    default: break;
  }
  result.out = streams.read("out");
  result.err = streams.read("err");
  return result;
}

std::vector<std::string> lines_sorted(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A folder that the user running NOVRA may read but not write: every message is read and
// decided, only those that would change are named, and a dry run says and returns the same.
TEST(RealFaults, AsAUserWhoMayNotWriteOnlyTheMessagesThatWouldChangeAreNamed) {
  TempDir dir;
  dir.write("NOVRA.CFG", "netmail\r\n");
  dir.write("netmail/1.MSG", make_message({}));                // would change
  dir.write("netmail/2.MSG", make_message({.node = 11}));      // another node
  dir.write("netmail/3.MSG", make_message({.attr = 0x0108}));  // Sent
  dir.write("netmail/4.MSG", make_message({}));                // would change
  dir.write("netmail/5.MSG", make_message({}));                // nobody's own: may be written
  if (geteuid() == 0 && ::chown(dir.at("netmail/5.MSG").c_str(), kNobody, kNogroup) != 0) {
    GTEST_SKIP() << "cannot give a file to nobody: " << std::strerror(errno);
  }
  for (const char* folder : {"", "netmail"}) {
    ::chmod(dir.at(folder).c_str(), 0755);  // readable, not writable, by others
  }
  const auto before = dir.files();
  const std::vector<std::string> args{"--exit-status", "250/10", "/C"};
  std::vector<std::string> dry_args = args;
  dry_args.insert(dry_args.begin(), "--dry-run");

  const RunAsNobody dry = run_as_nobody(dry_args, dir.path(), dir.at("netmail/1.MSG"));
  if (!dry.why_not.empty()) GTEST_SKIP() << dry.why_not;
  EXPECT_EQ(dir.files(), before);
  const RunAsNobody real = run_as_nobody(args, dir.path(), dir.at("netmail/1.MSG"));
  ASSERT_EQ(real.why_not, "");

  EXPECT_EQ(lines_sorted(real.err),
            (std::vector<std::string>{
                "novra: 2 messages were passed over",
                "novra: cannot open netmail/1.MSG for writing (permission denied): passed over",
                "novra: cannot open netmail/4.MSG for writing (permission denied): passed over",
            }));
  EXPECT_EQ(real.exit_code, 1);  // completed, messages passed over
  EXPECT_NE(real.out.find("CRASHing #5 to 250/10.0\r\n"), std::string::npos) << real.out;
  EXPECT_EQ(real.out.find("CRASHing #1"), std::string::npos) << real.out;
  EXPECT_EQ(real.out.find("CRASHing #4"), std::string::npos) << real.out;
  std::string dry_out = dry.out;
  for (std::size_t at; (at = dry_out.find(" (dry run)")) != std::string::npos;) dry_out.erase(at, 10);
  EXPECT_EQ(dry_out, real.out);
  EXPECT_EQ(dry.err, real.err);
  EXPECT_EQ(dry.exit_code, real.exit_code);
  for (const char* name : {"netmail/1.MSG", "netmail/2.MSG", "netmail/3.MSG", "netmail/4.MSG"}) {
    EXPECT_EQ(dir.read(name), before.at(name)) << name;
  }
  EXPECT_EQ(attribute_of(dir.read("netmail/5.MSG")), 0x0102);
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
// close and the report line (a console that blocks on the line keeps the run about a second at
// most: see SignalsOnAPipeNobodyReads).
TEST(Signals, ARealTerminateDuringTheWriteArrivesAfterTheLine) {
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
  const std::string line = "CRASHing #17 to 250/10.0\r\n";
  ASSERT_NE(console.out().find(line), std::string::npos);
  EXPECT_EQ(g_out_at_signal, console.out().find(line) + line.size());
}

}  // namespace
}  // namespace novra
