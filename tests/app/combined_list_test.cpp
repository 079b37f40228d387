// A netmail store and an outbound listed together: per destination the stored columns and the
// packed ones side by side, in the outbound listing's order, each store's nothing where it has
// nothing for a destination; the outbound's zone is that of a stored message without INTL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/calendar.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

constexpr int64_t kNow = days_from_civil({2026, 12, 25}) * 86400 + 12 * 3600;

// Two days old, on the writer's clock.
std::string message_to(int net, int node, uint16_t attr) {
  std::string m = make_message({.net = net, .node = node, .attr = attr});
  const std::string date = "23 Dec 26  12:00:00";
  return m.replace(144, date.size(), date);
}

class CombinedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.add_file("nm/17.MSG", message_to(250, 2, 0x0102));  // Local, Crash
    fs.add_file("nm/18.MSG", message_to(250, 3, 0x0100));
    fs.add_file("nm/19.MSG", message_to(250, 3, 0x0108));  // sent
    fs.set_now(kNow - 90);
    fs.add_file("outb/00fa0002.out", packet);
    fs.add_file("outb/00fa0004.cut", packet);
    fs.add_file("outb/00fa0004.bsy", "");
  }

  RunResult list(std::vector<std::string> args) {
    const auto before = fs.files();
    FakeClock clock;
    clock.set_unix_time(kNow);
    const RunResult r = run_whole(fs, args, {.clock = &clock});
    EXPECT_EQ(fs.files(), before);
    EXPECT_TRUE(fs.writes().empty());
    EXPECT_TRUE(fs.opened_for_writing().empty());
    EXPECT_EQ(fs.open_handles(), 0);
    return r;
  }

  std::string size(const std::string& path) { return std::to_string(fs.files().at(path).size()); }

  MemoryFileSystem fs;
  const std::string packet = make_packet({"one\r"});
};

TEST_F(CombinedListTest, StoredAndPackedSideBySide) {
  const std::string p = std::to_string(packet.size());
  const std::string blanks = std::string(10 - p.size(), ' ');
  const RunResult r = list({"--netmail", "nm", "--outbound", "outb", "--zone", "2", "--list"});
  EXPECT_EQ(r.out,
            "address            messages      bytes crash  hold normal direct files        bytes "
            " oldest | flavours       packets      bytes files        bytes  oldest flags\r\n"
            "2:250/2.0                 1 " + std::string(10 - size("nm/17.MSG").size(), ' ') +
            size("nm/17.MSG") + "     1     0      0      0     0            0   2d00h | "
            "normal               1 " + blanks + p + "     0            0      1m -\r\n"
            "2:250/3.0                 1 " + std::string(10 - size("nm/18.MSG").size(), ' ') +
            size("nm/18.MSG") + "     0     0      1      0     0            0   2d00h | "
            "-                    0          0     0            0       - -\r\n"
            "2:250/4.0                 0          0     0     0      0      0     0            0 "
            "      - | crash                1 " + blanks + p + "     0            0      1m busy\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// --plain names every field once; patterns select in both stores; binkd's domain gives the zone.
TEST_F(CombinedListTest, PlainWithPatternsAndBinkdsZone) {
  fs.add_file("binkd.cfg", "domain fidonet outb 2\n");
  const RunResult plain =
      list({"--netmail", "nm", "--binkd-config", "binkd.cfg", "--list", "--plain", "250/2",
            "2:250/4"});
  EXPECT_EQ(plain.out,
            "#address\tmessages\tmessage-bytes\tcrash\thold\tnormal\tdirect\tfiles\tfile-bytes\t"
            "oldest-seconds\tflavours\tpackets\tpacket-bytes\tpacked-files\tpacked-file-bytes\t"
            "packed-oldest-seconds\tflags\n"
            "2:250/2.0\t1\t" + size("nm/17.MSG") + "\t1\t0\t0\t0\t0\t0\t172800\tnormal\t1\t" +
                std::to_string(packet.size()) + "\t0\t0\t90\t-\n"
            "2:250/4.0\t0\t0\t0\t0\t0\t0\t0\t0\t-\tcrash\t1\t" + std::to_string(packet.size()) +
                "\t0\t0\t90\tbusy\n");
  EXPECT_EQ(plain.err, "");
}

// Either store unreadable: it is said, and nothing is listed (a half of the table would tell
// nothing waits where it may).
TEST_F(CombinedListTest, AStoreThatCannotBeReadListsNothing) {
  for (const std::vector<std::string>& stores :
       {std::vector<std::string>{"--jam", "none", "--outbound", "outb"},
        std::vector<std::string>{"--netmail", "nm", "--outbound", "none"}}) {
    std::vector<std::string> args = stores;
    args.insert(args.end(), {"--zone", "2", "--list", "--exit-status"});
    const RunResult r = list(args);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(r.exit_code, 78);
  }
}

// Beside binkd's outbound of two networks, whose listing shows each address with its domain, a
// stored message is in the network whose main zone is its zone (its INTL line's, else the first
// network's), so that it stands on its node's line; the address column fits the longest.
TEST_F(CombinedListTest, InTheNetworksOfBinkdsOutbound) {
  fs.add_file("binkd.cfg",
              "domain fidonet outb 2\ndomain fsxnet fsx 21\n"
              "address 2:250/1@fidonet 21:3/110@fsxnet\n");
  fs.add_file("nm/20.MSG", make_message({.net = 1, .node = 100, .attr = 0x0100,
                                         .text = "\x01INTL 21:1/100 21:3/110\rHi\r"}));
  fs.add_file("fsx/00010064.out", packet);
  const RunResult r = list({"--netmail", "nm", "--binkd-config", "binkd.cfg", "--list", "--plain",
                            "250/2", "*@fsxnet"});
  const std::string p = std::to_string(packet.size());
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2:250/2.0@fidonet\t1\t" + size("nm/17.MSG") +
                "\t1\t0\t0\t0\t0\t0\t172800\tnormal\t1\t" + p + "\t0\t0\t90\t-\n"
                "21:1/100.0@fsxnet\t1\t" + size("nm/20.MSG") +
                "\t0\t0\t1\t0\t0\t0\t172800\tnormal\t1\t" + p + "\t0\t0\t90\t-\n");
  EXPECT_EQ(r.err, "");
  const RunResult people = list({"--netmail", "nm", "--binkd-config", "binkd.cfg", "--list",
                                 "21:1/100@fsxnet"});
  EXPECT_TRUE(people.out.starts_with("address            messages")) << people.out;
  EXPECT_NE(people.out.find("\r\n21:1/100.0@fsxnet         1 "), std::string::npos) << people.out;
}

}  // namespace
}  // namespace novra
