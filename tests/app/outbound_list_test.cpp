// The outbound's listing, in memory: per address its flavours, packets and bytes, the files its
// flow files list, the age of its oldest file, its flags and binkd's record of its tries, sorted
// by address, for people and --plain. A listing opens nothing for writing and changes no byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

const std::string kP1 = make_packet({"one\r"});
const std::string kP2 = make_packet({"two\r", "three\r"});

// The listing: sorted by address, every column, read only.
class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made out of address order: points, other zones and nets come in between.
    fs.set_now(kNow - 3 * 86400 - 4 * 3600);
    fs.add_file("outb.003/00010001.cut", kP1);
    fs.set_now(kNow - 90);
    fs.add_file("outb/00fb0001.hut", kP2);
    fs.add_file("outb/00fa0002.pnt/00000005.flo", "/files/a.zip\n/files/none\n~/files/a.zip\n");
    fs.add_file("files/a.zip", std::string(1000, 'z'));
    fs.set_now(kNow - 5 * 3600 - 12 * 60);
    fs.add_file("outb/00fa0002.out", kP1);
    fs.add_file("outb/00fa0002.cut", kP2);
    fs.add_file("outb/00fa0002.bsy", "16800\n");
    fs.add_file("outb/00fa0002.csy", "16800\n");
    fs.add_file("outb/00fa0002.hld", "1798158775");
    fs.add_file("outb/00fa0003.bsy", "");
  }

  RunResult list(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--outbound", "outb", "--zone", "2", "--list"};
    a.insert(a.end(), extra.begin(), extra.end());
    const auto before = fs.files();
    FakeClock clock;
    clock.set_unix_time(kNow);
    const RunResult r = run_whole(fs, a, {.clock = &clock});
    EXPECT_EQ(fs.files(), before);
    EXPECT_TRUE(fs.writes().empty());
    EXPECT_TRUE(fs.opened_for_writing().empty());
    EXPECT_EQ(fs.open_handles(), 0);
    return r;
  }

  static constexpr int64_t kNow = 1798160000;
  // The first line of every --plain listing: the names of its fields.
  static constexpr std::string_view kPlainFields =
      "#address\tflavours\tpackets\tpacket-bytes\tfiles\tfile-bytes\toldest-seconds\tflags\n";
  MemoryFileSystem fs;
};

TEST_F(ListingTest, ColumnsForPeopleSortedByAddress) {
  const std::string p1 = std::to_string(kP1.size());
  const std::string both = std::to_string(kP1.size() + kP2.size());
  const std::string p2 = std::to_string(kP2.size());
  const RunResult r = list({});
  EXPECT_EQ(r.out,
            "address            flavours       packets      bytes files        bytes  oldest flags\r\n"
            "2:250/2.0          normal,crash         2 " + std::string(10 - both.size(), ' ') + both +
            "     0            0   5h12m busy,call,hold until 2026-12-25 00:32 UTC\r\n"
            "2:250/2.5          normal               0          0     2         1000      1m -\r\n"
            "2:250/3.0          -                    0          0     0            0       - busy\r\n"
            "2:251/1.0          hold                 1 " + std::string(10 - p2.size(), ' ') + p2 +
            "     0            0      1m -\r\n"
            "3:1/1.0            crash                1 " + std::string(10 - p1.size(), ' ') + p1 +
            "     0            0   3d04h -\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(ListingTest, PlainIsOneLineOfTabbedFieldsEach) {
  const RunResult r = list({"--plain", "250/ALL", "1/1"});
  EXPECT_EQ(r.out,
            std::string(kPlainFields) +
            "2:250/2.0\tnormal,crash\t2\t" + std::to_string(kP1.size() + kP2.size()) +
                "\t0\t0\t18720\tbusy,call,hold-until=1798158775\n"
                "2:250/2.5\tnormal\t0\t0\t2\t1000\t90\t-\n"
                "2:250/3.0\t-\t0\t0\t0\t0\t-\tbusy\n"
                "3:1/1.0\tcrash\t1\t" + std::to_string(kP1.size()) + "\t0\t0\t273600\t-\n");
}

// binkd's own files of a node it could not reach, with nothing else waiting: the .try record
// (the sessions that went well, the calls that failed since, binkd's text of its last try) as
// binkd 1.1a wrote it on loopback, and the .hld it made when the failed calls reached its `try`
// setting. The text is someone else's bytes: its controls are shown escaped, and a record that
// is not binkd's, or a name that is a link, is never taken for one.
TEST_F(ListingTest, TriesAndHoldOfANodeWithNothingElse) {
  const auto record = [](int ok, int failed, std::string_view text) {
    return std::string{static_cast<char>(ok), '\0', static_cast<char>(failed), '\0',
                       static_cast<char>(text.size())} +
           std::string(text);
  };
  fs.add_file("outb/00fa0004.try", record(0, 1, "Connection refused"));
  fs.add_file("outb/00fa0005.try", record(0, 0, "Connection refused"));
  fs.add_file("outb/00fa0005.hld", "1798160600");
  fs.add_file("outb/00fa0006.try", record(1, 0, "CONNECT/BND"));
  fs.add_file("outb/00fa0007.try", record(0, 3, "bad\tpass, \x1b[2Jword"));
  fs.add_file("outb/00fa0008.try", "\x01\x00\x02");
  fs.add_file("secret", record(9, 9, "not the node's"));
  fs.add_special("outb/00fa0009.try", EntryKind::kLink);
  const std::vector<std::string> nodes = {"250/4", "250/5", "250/6", "250/7", "250/8", "250/9"};

  const RunResult people = list(nodes);
  EXPECT_EQ(people.out,
            "address            flavours       packets      bytes files        bytes  oldest flags\r\n"
            "2:250/4.0          -                    0          0     0            0       - "
            "tries 0 ok 1 failed: Connection refused\r\n"
            "2:250/5.0          -                    0          0     0            0       - "
            "hold until 2026-12-25 01:03 UTC,tries 0 ok 0 failed: Connection refused\r\n"
            "2:250/6.0          -                    0          0     0            0       - "
            "tries 1 ok 0 failed: CONNECT/BND\r\n"
            "2:250/7.0          -                    0          0     0            0       - "
            "tries 0 ok 3 failed: bad^Ipass, ^[[2Jword\r\n"
            "2:250/8.0          -                    0          0     0            0       - "
            "try file not as binkd writes it\r\n"
            "2:250/9.0          -                    0          0     0            0       - -\r\n");

  std::vector<std::string> plain_args = {"--plain"};
  plain_args.insert(plain_args.end(), nodes.begin(), nodes.end());
  const RunResult plain = list(plain_args);
  EXPECT_EQ(plain.out,
            std::string(kPlainFields) +
                "2:250/4.0\t-\t0\t0\t0\t0\t-\ttries=0/1,last=Connection refused\n"
                "2:250/5.0\t-\t0\t0\t0\t0\t-\thold-until=1798160600,tries=0/0,last=Connection refused\n"
                "2:250/6.0\t-\t0\t0\t0\t0\t-\ttries=1/0,last=CONNECT/BND\n"
                "2:250/7.0\t-\t0\t0\t0\t0\t-\ttries=0/3,last=bad^Ipass, ^[[2Jword\n"
                "2:250/8.0\t-\t0\t0\t0\t0\t-\ttries=?\n"
                "2:250/9.0\t-\t0\t0\t0\t0\t-\t-\n");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.exit_code, 0);
}

// A switch changes nothing in a listing: each is said to be ignored, and is no pattern.
TEST_F(ListingTest, ASwitchIsSaidToBeIgnored) {
  const RunResult with = list({"--plain", "250/3", "/C", "/xh"});
  const RunResult without = list({"--plain", "250/3"});
  EXPECT_EQ(with.err,
            "novra: --list changes nothing: /C ignored\n"
            "novra: --list changes nothing: /xh ignored\n");
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.out, std::string(kPlainFields) + "2:250/3.0\t-\t0\t0\t0\t0\t-\tbusy\n");
  EXPECT_EQ(with.exit_code, without.exit_code);
}

// --outbound DIR tells no network: a domain lists what the address without it lists, said once;
// one with no domain after its "@" lists nothing, said as for a run.
TEST_F(ListingTest, ADomainWithoutBinkdsConfigurationListsAsWithoutIt) {
  const RunResult with = list({"--plain", "*@fsxnet", "250/3@FIDONET"});
  const RunResult without = list({"--plain", "*/ALL"});
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.err,
            "novra: the network of node 2:250/2.0 cannot be told without binkd's configuration: "
            "addresses with a domain select such nodes on zone, net, node and point alone (give "
            "--binkd-config FILE instead of --outbound DIR)\n");
  const RunResult none = list({"--plain", "250/3@"});
  EXPECT_EQ(none.out, kPlainFields);
  EXPECT_EQ(none.err,
            "novra: address 250/3@ can match no message: after its \"@\" comes the name of a "
            "network, of letters, digits, \".\", \"-\" and \"_\" (2:250/10@fidonet, *@fsxnet)\n");
}

// binkd's configuration tells the network of its main zone, by any name of it: nothing is said.
TEST_F(ListingTest, ADomainByBinkdsConfigurationListsItsNetworkOnly) {
  fs.add_file("binkd.cfg", "domain fidonet outb 2\ndomain fido alias-for fidonet\n");
  const auto listed = [&](const char* pattern) {
    FakeClock clock;
    clock.set_unix_time(kNow);
    return run_whole(fs, {"--binkd-config", "binkd.cfg", "--list", "--plain", pattern},
                     {.clock = &clock});
  };
  const RunResult fido = listed("250/3@fido");
  EXPECT_EQ(fido.out, std::string(kPlainFields) + "2:250/3.0\t-\t0\t0\t0\t0\t-\tbusy\n");
  EXPECT_EQ(fido.err, "");
  const RunResult fsxnet = listed("2:*/*.*@fsxnet");
  EXPECT_EQ(fsxnet.out, kPlainFields);
  EXPECT_EQ(fsxnet.err, "");
}

// A disk error in the status call of a file opened for the listing ends the run with the DOS
// error, as the scan's do, rather than leaving the file out silently.
TEST_F(ListingTest, ADiskErrorInAStatusEndsTheRun) {
  FaultyFileSystem failing(fs);
  failing.add(first_fails(FsCall::kStat, SysErr::kIo, "00000005.flo"));
  FakeClock clock;
  clock.set_unix_time(kNow);
  const RunResult r =
      run_whole(failing, {"--outbound", "outb", "--zone", "2", "--list", "--plain"}, {.clock = &clock});
  EXPECT_TRUE(r.err.starts_with("novra: error 57: the disk failed (I/O error)")) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n Unexpected Error  57 at  2\n\n")) << r.out;
  EXPECT_EQ(failing.open_handles(), 0);
}

TEST_F(ListingTest, NeedsAStore) {
  const RunResult r = run_whole(fs, {"--list"});
  EXPECT_EQ(r.err,
            "novra: --list needs a store: --netmail DIR, --config FILE, --jam BASE, "
            "--outbound DIR --zone N, or --binkd-config FILE (see novra --help)\n");
  EXPECT_EQ(r.exit_code, 64);
  const RunResult missing =
      run_whole(fs, {"--outbound", "none", "--zone", "2", "--list", "--exit-status"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.exit_code, 78);
}

}  // namespace
}  // namespace novra
