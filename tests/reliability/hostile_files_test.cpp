// Names in a netmail folder, and NOVRA.CFG, that are not what they seem: a link to a file
// elsewhere, a pipe, a folder, a device. The real program runs on a real folder, each run bounded
// in time so that one that blocks fails here instead of hanging.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "netmail/header.h"
#include "platform/posix_platform.h"
#include "reliability/spawn.h"
#include "support/faulty_file_system.h"
#include "support/messages.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("NOVRA.CFG", "netmail\r\n");
    dir.make_folder("netmail");
  }

  BoundedRun run(const std::vector<std::string>& args = {"*/ALL", "/C"}) {
    BoundedRun r = run_bounded(NOVRA_INSTANT_BIN, args, dir.path());
    EXPECT_FALSE(r.timed_out) << "the run blocked";
    return r;
  }

  // A message to 250/10 outside the folder, which a link may point at.
  std::string outside() {
    const std::string message = make_message({.attr = 0x0000});
    dir.write("outside.MSG", message);
    return message;
  }

  TempDir dir;
};

TEST_F(HostileFilesTest, ALinkIsNeverFollowed) {
  const std::string message = outside();
  std::filesystem::create_symlink("../outside.MSG", dir.at("netmail/7.MSG"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"250/10", "/C"}, {"*/ALL", "/C"}}) {
    const BoundedRun r = run(args);
    EXPECT_EQ(r.out, header_lines("netmail\\") + skipping("7", " is a symbolic link") +
                         end_of_scan() + summary(0));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(dir.read("outside.MSG"), message);
  }
}

TEST_F(HostileFilesTest, APipeIsPassedOverWithoutWaiting) {
  ASSERT_EQ(mkfifo(dir.at("netmail/7.MSG").c_str(), 0666), 0);
  const BoundedRun r = run();
  EXPECT_EQ(r.out, header_lines("netmail\\") + skipping("7", " is not a regular file") +
                       end_of_scan() + summary(0));
}

// A socket opens as nothing (ENXIO): it gets its skip line and counts among those passed over.
TEST_F(HostileFilesTest, ASocketIsPassedOverWithItsLine) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  const std::string path = dir.at("netmail/24.MSG");
  ASSERT_LT(path.size(), sizeof at.sun_path);
  path.copy(at.sun_path, path.size());
  ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
  const BoundedRun r = run({"--exit-status", "*/ALL", "/C"});
  close(s);
  EXPECT_EQ(r.out, header_lines("netmail\\") + skipping("24", " is not a regular file") +
                       end_of_scan() + summary(0));
  EXPECT_EQ(r.err, "novra: 1 message was passed over\n");
  EXPECT_EQ(r.exit_code, 1);
}

// A netmail folder that cannot be read is told as a missing one is, with the same status.
TEST_F(HostileFilesTest, AFolderThatCannotBeReadIsTold) {
  const std::string long_name(300, 'n');
  std::filesystem::create_symlink("loop", dir.at("loop"));
  dir.make_folder("closed");
  dir.write("closed/17.MSG", make_message({}));
  chmod(dir.at("closed").c_str(), 0);
  const struct {
    const char* folder;
    std::string why;
    bool as_root_too;  // root reads a folder whatever its permissions
  } cases[] = {
      {"missing", "does not exist", true},
      {"loop", "cannot be read (its path has a loop of links)", true},
      {long_name.c_str(), "cannot be read (its path is too long)", true},
      {"closed", "cannot be read (permission denied)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (!c.as_root_too && geteuid() == 0) continue;
    dir.write("NOVRA.CFG", std::string(c.folder) + "\r\n");
    for (const bool for_scripts : {false, true}) {
      std::vector<std::string> args = {"250/10", "/C"};
      if (for_scripts) args.insert(args.begin(), "--exit-status");
      const BoundedRun r = run(args);
      EXPECT_EQ(r.out, header_lines(std::string(c.folder) + "\\") + kNoFiles + summary(0));
      EXPECT_EQ(r.err, "novra: netmail folder \"" + std::string(c.folder) + "\" " + c.why +
                           ": no message is found\n");
      EXPECT_EQ(r.exit_code, for_scripts ? 78 : 0);
    }
  }
  chmod(dir.at("closed").c_str(), 0755);
}

TEST_F(HostileFilesTest, AFolderIsNotFound) {
  dir.make_folder("netmail/7.MSG");
  const BoundedRun r = run();
  EXPECT_EQ(r.out, header_lines("netmail\\") + kNoFiles + summary(0));
}

TEST_F(HostileFilesTest, ADeviceIsPassedOver) {
  // The null device, made where the test may make devices (as root).
  if (mknod(dir.at("netmail/7.MSG").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
  }
  const BoundedRun r = run();
  EXPECT_EQ(r.out, header_lines("netmail\\") + skipping("7", " is not a regular file") +
                       end_of_scan() + summary(0));
}

TEST_F(HostileFilesTest, ALinkBesideAMessageIsPassedOverAndTheScanGoesOn) {
  const std::string message = outside();
  dir.write("netmail/8.MSG", make_message({.attr = 0x0000}));
  std::filesystem::create_symlink("../outside.MSG", dir.at("netmail/7.MSG"));
  const BoundedRun r = run({"250/10", "/C"});
  EXPECT_NE(r.out.find(skipping("7", " is a symbolic link")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CRASHing #8 to 250/10.0\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.read("outside.MSG"), message);
}

// The search reads names only, and what the name is when it is opened decides: a message swapped
// for a link (or a pipe) between the two is never followed, never waited on.
TEST_F(HostileFilesTest, ANameSwappedAfterTheSearchIsJudgedAsWhatItIsThen) {
  const std::string message = outside();
  const struct {
    const char* name;
    std::function<void(const std::string&)> swap;
    std::string line;
  } cases[] = {
      {"a link", [&](const std::string& p) { std::filesystem::create_symlink("../outside.MSG", p); },
       " is a symbolic link"},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
       " is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("netmail/7.MSG", make_message({.attr = 0x0000}));
    PosixFileSystem posix(dir.path());
    FaultyFileSystem faulty(posix);
    faulty.add(file_changes_before(FsCall::kOpen, 1, "7.MSG", [&](const std::string&) {
      std::filesystem::remove(dir.at("netmail/7.MSG"));
      c.swap(dir.at("netmail/7.MSG"));
    }));
    const RunResult r = run_whole(faulty, {"250/10", "/C"});
    EXPECT_EQ(faulty.fired(), 1);
    EXPECT_EQ(r.out, header_lines("netmail\\") + skipping("7", c.line) + end_of_scan() +
                         summary(0));
    EXPECT_EQ(dir.read("outside.MSG"), message);
    std::filesystem::remove(dir.at("netmail/7.MSG"));
  }
}

TEST_F(HostileFilesTest, AConfigurationThatIsNoRegularFileIsRefused) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a link to /dev/zero",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.at("NOVRA.CFG"));
    c.make(dir.at("NOVRA.CFG"));
    const BoundedRun r = run();
    EXPECT_EQ(r.out, error_report("75", "2", false));
    EXPECT_EQ(r.exit_code, 0);
  }
}

// Two runs with opposite actions started together on one folder: each holds the folder's lock
// for its whole scan, so one runs after the other and every message ends as the later one
// asks. Both are started while the test holds that lock (flock on the folder, as a run takes
// it), so both must wait and say so; then it is let go. Each run is bounded.
TEST_F(HostileFilesTest, TwoRunsOnOneFolderNeverInterleave) {
  constexpr int kMessages = 400;
  for (int n = 1; n <= kMessages; ++n) {
    dir.write("netmail/" + std::to_string(n) + ".MSG", make_message({.attr = 0x0100}));
  }
  const int folder = open(dir.at("netmail").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0);
  const std::vector<std::string> actions[] = {{"--no-pause", "250/10", "/C"},
                                              {"--no-pause", "250/10", "/XC"}};
  int pids[2];
  TempDir logs;
  for (int i = 0; i < 2; ++i) {
    logs.write("err" + std::to_string(i), "");
    const int err = open(logs.at("err" + std::to_string(i)).c_str(), O_WRONLY | O_CLOEXEC);
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pids[i] = spawn(NOVRA_BIN, actions[i], dir.path(), {Stream::kClosed}, {out}, {err});
    close(err);
    close(out);
    ASSERT_GT(pids[i], 0);
  }
  const std::string waiting =
      "novra: another NOVRA run is scanning netmail folder \"netmail\": waiting up to 60 seconds\n";
  for (int tries = 0; tries < 500; ++tries) {
    if (logs.read("err0") == waiting && logs.read("err1") == waiting) break;
    usleep(10000);
  }
  EXPECT_EQ(logs.read("err0"), waiting);
  EXPECT_EQ(logs.read("err1"), waiting);
  close(folder);  // the lock goes with it
  int codes[2];
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    int waited_ms = 0;
    while (waitpid(pids[i], &status, WNOHANG) == 0 && waited_ms < 20000) {
      usleep(10000);
      waited_ms += 10;
    }
    if (waited_ms >= 20000) {
      kill(pids[i], SIGKILL);
      (void)wait_for(pids[i]);
      FAIL() << "a run did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    codes[i] = WEXITSTATUS(status);
  }
  // Each reports every message (at most 255), whichever came first.
  EXPECT_EQ(codes[0], 255);
  EXPECT_EQ(codes[1], 255);
  // Every message as the later run asked: all crashed, or none.
  const uint16_t last = attribute_of(dir.read("netmail/1.MSG"));
  EXPECT_TRUE(last == 0x0102 || last == 0x0100) << last;
  int as_the_later_asked = 0;
  for (int n = 1; n <= kMessages; ++n) {
    if (attribute_of(dir.read("netmail/" + std::to_string(n) + ".MSG")) == last) {
      ++as_the_later_asked;
    }
  }
  EXPECT_EQ(as_the_later_asked, kMessages);
}

// The lock file is made or opened by root from a mailer's script: a link in its place, to a
// file that exists or not, is refused and nothing is made or locked through it.
TEST_F(HostileFilesTest, TheLockFileIsNeverALink) {
  dir.write("netmail/7.MSG", make_message({.attr = 0x0000}));
  dir.write("passwd", "root:x:0:0\n");
  for (const char* target : {"passwd", "made-through-the-link"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(dir.at("ftn.lock"));
    std::filesystem::create_symlink(target, dir.at("ftn.lock"));
    const BoundedRun r = run({"--lock", "ftn.lock", "250/10", "/C"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "novra: cannot lock ftn.lock: it is a symbolic link\n");
    EXPECT_EQ(r.exit_code, 73);
    EXPECT_FALSE(std::filesystem::exists(dir.at("made-through-the-link")));
    EXPECT_EQ(dir.read("passwd"), "root:x:0:0\n");
    EXPECT_EQ(dir.read("netmail/7.MSG"), make_message({.attr = 0x0000}));
  }
}

// Whoever may write the folder a run starts in (or binkd's) may put a link where a
// configuration belongs, naming a file the run's user may read and they may not: it is never
// read through. A FIFO there would block a read: refused at once. Links among the folders of a
// path the operator typed are followed.
TEST_F(HostileFilesTest, AConfigurationIsNeverReadThroughALinkItsNameIs) {
  dir.write("netmail/7.MSG", make_message({.attr = 0x0000}));
  dir.write("secret/real.cfg", "netmail\r\n");
  dir.write("secret/binkd.cfg", "domain fidonet outb 2\n");
  dir.write("outb/00fa000a.out", "");
  std::filesystem::remove(dir.at("NOVRA.CFG"));
  std::filesystem::create_symlink("secret/real.cfg", dir.at("NOVRA.CFG"));
  const std::string link_said =
      "novra: NOVRA.CFG in the current folder is a symbolic link, which is never followed: put "
      "the file it names in its place, or give that file with --config FILE\n";
  const BoundedRun implicit = run({"--exit-status", "250/10", "/C"});
  EXPECT_EQ(implicit.out, error_report("75", "2", false));
  EXPECT_TRUE(implicit.err.starts_with(link_said + "novra: error 75: NOVRA.CFG")) << implicit.err;
  EXPECT_EQ(implicit.exit_code, 78);

  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--config", "NOVRA.CFG", "250/10", "/C"},
       "novra: cannot use NOVRA.CFG as the configuration: it is a symbolic link, which is never "
       "followed: give the file it names instead\n"},
      {{"--binkd-config", "binkd.cfg", "250/10", "/C"},
       "novra: cannot use binkd.cfg as binkd's configuration: it is a symbolic link, which is "
       "never followed: give the file it names instead\n"},
      {{"--binkd-config", "main.cfg", "250/10", "/C"},
       "novra: cannot use main.cfg as binkd's configuration: main.cfg line 1: cannot open "
       "binkd.cfg: it is a symbolic link, which is never followed: include the file it names "
       "instead\n"},
      {{"--binkd-config", "fifo.cfg", "250/10", "/C"},
       "novra: cannot use fifo.cfg as binkd's configuration: it cannot be read\n"},
      {{"--config", "fifo.cfg", "250/10", "/C"},
       "novra: cannot use fifo.cfg as the configuration: it cannot be read as a text file\n"},
  };
  std::filesystem::create_symlink("secret/binkd.cfg", dir.at("binkd.cfg"));
  dir.write("main.cfg", "include binkd.cfg\n");
  ASSERT_EQ(mkfifo(dir.at("fifo.cfg").c_str(), 0644), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const BoundedRun r = run(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, 78);
  }
  EXPECT_EQ(dir.read("netmail/7.MSG"), make_message({.attr = 0x0000}));
  EXPECT_TRUE(std::filesystem::exists(dir.at("outb/00fa000a.out")));

  // The same files named by a path through a folder link are read.
  std::filesystem::create_symlink("secret", dir.at("etc"));
  const BoundedRun named = run({"--config", "etc/real.cfg", "--no-pause", "250/10", "/C"});
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_EQ(attribute_of(dir.read("netmail/7.MSG")), 0x0002);
  const BoundedRun binkd = run({"--binkd-config", "etc/binkd.cfg", "--no-pause", "250/10", "/H"});
  EXPECT_EQ(binkd.exit_code, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.at("outb/00fa000a.hut")));
}

TEST_F(HostileFilesTest, AConfigurationIsReadNoFurtherThanItsFirstMiB) {
  // Blanks only, past the limit, then a path: the first item is not reached.
  dir.write("NOVRA.CFG", std::string(2 << 20, ' ') + "netmail\r\n");
  const BoundedRun r = run();
  EXPECT_EQ(r.out, error_report("62", "2", false));
}

}  // namespace
}  // namespace novra
