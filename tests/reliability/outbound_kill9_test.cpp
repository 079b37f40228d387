// The real program killed with SIGKILL at random moments while it re-flavours a real outbound
// of many nodes, each with a packet and a flow file to merge and one to move: after every kill
// no message or flow line is lost or in two files the mailer sends, and the next run completes
// the change. The number of kills is bounded; the moments come from a fixed seed. Beside it,
// names of an outbound that stand for no regular file, and a point folder swapped for a link.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <filesystem>
#include <random>
#include <string>

#include "platform/posix_platform.h"
#include "reliability/spawn.h"
#include "support/faulty_file_system.h"
#include "support/outbound_files.h"
#include "support/packets.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

constexpr int kNodes = 60;
constexpr int kKills = 25;

std::string hex4(int value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

std::string message(int node, int k) { return "n" + std::to_string(node) + "m" + std::to_string(k) + "\r"; }
std::string listed(int node, int k) { return "/f/n" + std::to_string(node) + "l" + std::to_string(k) + "\n"; }

void fill(const TempDir& dir) {
  dir.make_folder("outb");
  for (int node = 1; node <= kNodes; ++node) {
    const std::string base = "outb/00fa" + hex4(node);
    dir.write(base + ".out", make_packet({message(node, 1), message(node, 2)}));
    dir.write(base + ".cut", make_packet({message(node, 3)}));
    dir.write(base + ".flo", listed(node, 1) + listed(node, 2));
    if (node % 2 == 0) dir.write(base + ".clo", listed(node, 3));
  }
}

// Each text somewhere, in at most one sendable file; when `done`, once, in a .cut or .clo, with
// nothing but those files left.
std::string check(const std::map<std::string, std::string>& files, bool done) {
  for (int node = 1; node <= kNodes; ++node) {
    for (int k = 1; k <= 3; ++k) {
      for (const std::string& text : {message(node, k), listed(node, k)}) {
        if (k == 3 && node % 2 != 0 && text == listed(node, k)) continue;  // no .clo before
        int anywhere = 0;
        int sent = 0;
        for (const auto& [path, bytes] : files) {
          const int n = occurrences(bytes, text);
          anywhere += n;
          if (sendable(path)) sent += n;
        }
        if (anywhere == 0) return text + " lost";
        if (sent > 1) return text + " in two sendable files";
        if (done && sent != 1) return text + " not sent once";
      }
    }
  }
  if (done) {
    for (const auto& [path, bytes] : files) {
      if (!path.ends_with(".cut") && !path.ends_with(".clo")) return path + " left";
    }
  }
  return "";
}

const std::vector<std::string> kArgs = {"--outbound", "outb", "--zone", "2", "--no-pause",
                                        "250/ALL", "/C"};

TEST(OutboundKill9, AtRandomMomentsNothingIsLostAndTheNextRunCompletes) {
  // How long a whole run takes here, to spread the kills over it.
  long run_us = 0;
  {
    TempDir dir;
    fill(dir);
    const auto start = std::chrono::steady_clock::now();
    const BoundedRun r = run_bounded(NOVRA_INSTANT_BIN, kArgs, dir.path());
    run_us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
    ASSERT_EQ(r.exit_code, kNodes) << r.err;
    ASSERT_EQ(check(dir.files(), true), "");
  }
  std::mt19937 random(20261225);
  int stopped = 0;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE(i);
    TempDir dir;
    fill(dir);
    const long delay = std::uniform_int_distribution<long>(0, run_us)(random);
    const int pid = spawn(NOVRA_INSTANT_BIN, kArgs, dir.path(), {Stream::kClosed},
                          {Stream::kClosed}, {Stream::kClosed});
    ASSERT_GT(pid, 0);
    const timespec pause{0, delay * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
    const int status = wait_for(pid);
    if (WIFSIGNALED(status)) ++stopped;
    EXPECT_EQ(check(dir.files(), false), "");
    const BoundedRun again = run_bounded(NOVRA_INSTANT_BIN, kArgs, dir.path());
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(check(dir.files(), true), "");
  }
  // Some kills came while it ran (how many depends on the machine's load; every step of a move
  // and a merge is killed in turn by the in-process test).
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// On a real outbound: links and a pipe named like outbound files are never followed,
// opened for long or renamed; the node they belong to is left with a line, the others change.
TEST(OutboundHostileFiles, LinksAndPipesAreRefused) {
  TempDir dir;
  dir.make_folder("outb");
  const std::string elsewhere = make_packet({"elsewhere\r"});
  dir.write("elsewhere.pkt", elsewhere);
  dir.write("outb/00fa0001.out", make_packet({"fine\r"}));
  dir.write("outb/00fa0002.out", make_packet({"beside a link\r"}));
  std::filesystem::create_symlink("../elsewhere.pkt", dir.at("outb/00fa0002.cut"));
  dir.write("outb/00fa0003.out", make_packet({"beside a pipe\r"}));
  ASSERT_EQ(mkfifo(dir.at("outb/00fa0003.flo").c_str(), 0644), 0);
  std::filesystem::create_symlink("../elsewhere.pkt", dir.at("outb/00fa0004.out"));
  const BoundedRun r = run_bounded(NOVRA_INSTANT_BIN,
                                   {"--outbound", "outb", "--zone", "2", "--no-pause",
                                    "--plain", "250/ALL", "/C"},
                                   dir.path());
  ASSERT_FALSE(r.timed_out) << "the run blocked";
  EXPECT_NE(r.out.find("CRASHing 2:250/1.0 (normal to crash)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Skipping 2:250/2.0: 00fa0002.cut is a symbolic link"), std::string::npos);
  EXPECT_NE(r.out.find("Skipping 2:250/3.0: 00fa0003.flo is not a regular file"),
            std::string::npos);
  EXPECT_NE(r.out.find("Skipping 2:250/4.0: 00fa0004.out is a symbolic link"), std::string::npos);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.read("elsewhere.pkt"), elsewhere);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("outb/00fa0002.cut")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("outb/00fa0004.out")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.at("outb/00fa0003.flo")));
  const auto files = dir.files();
  EXPECT_EQ(files.count("outb/00fa0001.cut"), 1u);
  EXPECT_EQ(files.count("outb/00fa0002.out"), 1u);
  EXPECT_EQ(files.count("outb/00fa0003.out"), 1u);
  for (const auto& [path, bytes] : files) EXPECT_FALSE(path.ends_with(".bsy")) << path;
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// On a real outbound: the point folder is renamed and a symbolic link to root's folder put in
// its name after the run listed it and before it changes anything. The run works on in the
// folder it opened, wherever it is now; root's files keep their names and bytes.
TEST(OutboundHostileFolders, APointFolderSwappedForALinkLeavesRootsFilesAlone) {
  TempDir dir;
  const std::string mine = make_packet({"the point's own\r"});
  const std::string roots = make_packet({"root's\r"});
  const std::string roots_crash = make_packet({"root's crash mail\r"});
  dir.write("outb/00fa0005.pnt/0000000a.out", mine);
  dir.write("outb/00fa0005.pnt/0000000a.cut", mine);
  dir.write("root/0000000a.out", roots);
  dir.write("root/0000000a.cut", roots_crash);
  PosixFileSystem real(dir.path());
  FaultyFileSystem attacked(real);
  Fault swap;
  swap.call = FsCall::kAny;
  swap.path = "00fa0005.pnt/0000000a.out";
  swap.before = [&](const std::string&) {
    std::filesystem::rename(dir.at("outb/00fa0005.pnt"), dir.at("outb/moved"));
    std::filesystem::create_symlink(dir.at("root"), dir.at("outb/00fa0005.pnt"));
  };
  attacked.add(swap);
  const RunResult r = run_whole(attacked, {"--outbound", "outb", "--zone", "2", "--no-pause",
                                           "250/5.10", "/C"});
  EXPECT_EQ(attacked.fired(), 1);
  EXPECT_EQ(dir.read("root/0000000a.out"), roots);
  EXPECT_EQ(dir.read("root/0000000a.cut"), roots_crash);
  const auto files = dir.files();
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(dir.read("outb/moved/0000000a.cut"),
            mine.substr(0, mine.size() - 2) + mine.substr(58)) << r.out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("outb/00fa0005.pnt")));
  EXPECT_EQ(attacked.open_handles(), 0);
  EXPECT_EQ(attacked.open_folders(), 0);
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// On a real outbound: a flag in the form of a stopped NOVRA's that another user could have
// written, or whose step names a file outside the node, is left alone with the busy line; the
// victim and the node's files stay as they were. A run as root covers another user's flag too.
TEST(OutboundHostileFiles, AForgedFlagIsLeftAlone) {
  const std::string p1 = make_packet({"one\r"});
  const std::string p2 = make_packet({"two\r"});
  const std::string victim = "root:x:0:0:root:/root:/bin/sh\n";
  // No process runs with this id: the kernel's ids stop far below it.
  const std::string dead = "2147483000\nnovra ";
  const std::string fitting = dead + "merge-packet 00fa0002.out 00fa0002.cut " +
                              std::to_string(p1.size()) + "\n";
  const struct {
    const char* what;
    std::string flag;
    mode_t mode;
    bool other_owner;
    const char* why;
  } cases[] = {
      {"group may write it", fitting, 0664, false, "users other than its owner may write it"},
      {"others may write it", fitting, 0646, false, "users other than its owner may write it"},
      {"another user's", fitting, 0644, true, "another user owns it"},
      {"a step up", dead + "move ../victim ../victim\n", 0644, false,
       "it names files that are not the node's own"},
      {"an absolute step", dead + "move " + "/victim /victim\n", 0644, false,
       "it names files that are not the node's own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.other_owner && geteuid() != 0) continue;  // only root gives a file away
    TempDir dir;
    dir.make_folder("outb");
    dir.write("victim", victim);
    dir.write("outb/00fa0002.cut", p1);
    dir.write("outb/00fa0002.out.novra", p2);
    dir.write("outb/00fa0002.hut", p2);  // to crash: the node has a change to make
    dir.write("outb/00fa0002.bsy", c.flag);
    ASSERT_EQ(chmod(dir.at("outb/00fa0002.bsy").c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(chown(dir.at("outb/00fa0002.bsy").c_str(), 65534, 65534), 0);
    }
    const auto before = dir.files();
    const BoundedRun r = run_bounded(NOVRA_INSTANT_BIN,
                                     {"--outbound", "outb", "--zone", "2", "--no-pause", "--plain",
                                      "250/2", "/C"},
                                     dir.path());
    EXPECT_NE(r.out.find("Skipping 2:250/2.0: 00fa0002.bsy says another program works with the "
                         "node"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "novra: 2:250/2.0: 00fa0002.bsy is not taken over as a stopped run's flag: " +
                         std::string(c.why) + "\nnovra: 1 node was passed over\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(dir.files(), before);
  }
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// A real sparse flow file of 64 GiB, made in an instant: its node is left with a line, the
// other nodes change and the run ends as usual.
TEST(OutboundHostileFiles, AHugeSparseFlowFileLeavesOnlyItsNode) {
  TempDir dir;
  dir.make_folder("outb");
  const std::string p1 = make_packet({"fine\r"});
  dir.write("outb/00fa0001.out", p1);
  dir.write("outb/00fa0002.flo", "");
  ASSERT_EQ(truncate(dir.at("outb/00fa0002.flo").c_str(), int64_t{64} << 30), 0);
  dir.write("outb/00fa0003.flo", "/f/a\n");
  const BoundedRun r = run_bounded(NOVRA_INSTANT_BIN,
                                   {"--outbound", "outb", "--zone", "2", "--no-pause", "--plain",
                                    "250/ALL", "/C"},
                                   dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.out,
            "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\n\n"
            "Sets or strips Crash and Hold on packed outbound mail, node by node\n\n"
            "Scanning outb ...\n\n"
            "CRASHing 2:250/1.0 (normal to crash): 1 packet, " + std::to_string(p1.size()) +
                " bytes, 0 listed files\n\n"
                "Skipping 2:250/2.0: 00fa0002.flo is too large (over 64 MiB): left as it is\n"
                "CRASHing 2:250/3.0 (normal to crash): 0 packets, 0 bytes, 1 listed file\n"
                "End of Scan \n\n"
                "Nodes modified    - 2\n"
                "Elapsed Time      - 00:00:00\n");
  EXPECT_EQ(r.err, "novra: 1 node was passed over\n");
  EXPECT_EQ(r.exit_code, 2);
  struct stat st {};
  ASSERT_EQ(stat(dir.at("outb/00fa0002.flo").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, int64_t{64} << 30);
  ASSERT_EQ(unlink(dir.at("outb/00fa0002.flo").c_str()), 0);
  EXPECT_EQ(dir.files(), (std::map<std::string, std::string>{{"outb/00fa0001.cut", p1},
                                                              {"outb/00fa0003.clo", "/f/a\n"}}));
}

}  // namespace
}  // namespace novra
