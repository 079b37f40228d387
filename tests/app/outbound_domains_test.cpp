// Whole runs on the outbounds of every network of binkd's configuration, in memory: each domain's
// folder with its zone and point folders, report lines and listings with the 5D address once
// more than one network's folder is there, a folder named by two domains taken once, a
// network's folder missing or unusable, a failing disk in a network after the first. Exact
// console bytes and file bytes after the run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/outbound_walk.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;
using Files = std::map<std::string, std::string>;

const std::string kP1 = make_packet({"one\r"});
const std::string kP2 = make_packet({"two\r", "three\r"});

// A node in FidoNet, fsxNet and AmigaNet, with binkd's configuration spread over an include.
const char* const kBinkdConfig =
    "# the node's networks\n"
    "domain fidonet outb 2\n"
    "domain fido alias-for fidonet\n"
    "include nets.cfg\n"
    "address 2:250/1@fidonet 21:3/110@fsxnet 39:190/1@amiganet\n";
const char* const kNetsConfig =
    "domain fsxnet fsx 21\n"
    "domain FSX.NET alias-for fsxnet\n"
    "domain amiganet \"amiga\\\\outb\" 39\n";

std::string packets_line(const std::string& leading, const std::string& address,
                         const std::string& change, const std::string& packet) {
  return line(leading + address + " (" + change + "): 1 packet, " + std::to_string(packet.size()) +
              " bytes, 0 listed files");
}

class DomainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.add_file("binkd.cfg", kBinkdConfig);
    fs.add_file("nets.cfg", kNetsConfig);
  }
  RunResult run(std::initializer_list<std::string> dos) {
    std::vector<std::string> all = {"--binkd-config", "binkd.cfg", "--no-pause"};
    all.insert(all.end(), dos.begin(), dos.end());
    RunResult r = run_whole(fs, all);
    EXPECT_EQ(fs.open_handles(), 0);
    EXPECT_EQ(fs.open_folders(), 0);
    return r;
  }
  // Every file of the outbounds (outb*, fsx*, amiga/outb*, other/), with its bytes.
  Files outbound_files() const {
    Files found;
    for (const auto& [path, bytes] : fs.files()) {
      if (path.starts_with("outb") || path.starts_with("fsx") || path.starts_with("amiga/") ||
          path.starts_with("other/")) {
        found[path] = bytes;
      }
    }
    return found;
  }

  MemoryFileSystem fs;
};

// Each network's folder, its zone folders and its point folders are scanned; a pattern without a
// domain matches in every network; each line names its node's network; the nodes go network by
// network in the order of the domain lines.
TEST_F(DomainsTest, EveryNetworksOutboundIsScannedAndEachLineNamesItsNetwork) {
  fs.add_file("outb/00fa0002.out", kP1);         // 2:250/2@fidonet
  fs.add_file("outb.003/00010064.out", kP1);     // 3:1/100@fidonet
  fs.add_file("fsx/00010064.out", kP2);          // 21:1/100@fsxnet
  fs.add_file("fsx/00010064.pnt/00000005.out", kP1);  // 21:1/100.5@fsxnet
  fs.add_file("fsx.016/00010064.out", kP1);      // 22:1/100@fsxnet
  fs.add_file("amiga/outb/00010064.out", kP2);   // 39:1/100@amiganet
  const RunResult r = run({"1/100.ALL", "/C"});
  EXPECT_EQ(r.out, outbound_header_lines("outb") +
                       packets_line("CRASHing ", "3:1/100.0@fidonet", "normal to crash", kP1) +
                       packets_line("CRASHing ", "21:1/100.0@fsxnet", "normal to crash", kP2) +
                       packets_line("CRASHing ", "21:1/100.5@fsxnet", "normal to crash", kP1) +
                       packets_line("CRASHing ", "22:1/100.0@fsxnet", "normal to crash", kP1) +
                       packets_line("CRASHing ", "39:1/100.0@amiganet", "normal to crash", kP2) +
                       end_of_scan() + node_summary(5));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(outbound_files(), (Files{{"outb/00fa0002.out", kP1},
                                     {"outb.003/00010064.cut", kP1},
                                     {"fsx/00010064.cut", kP2},
                                     {"fsx/00010064.pnt/00000005.cut", kP1},
                                     {"fsx.016/00010064.cut", kP1},
                                     {"amiga/outb/00010064.cut", kP2}}));
}

// A pattern's domain selects its network by the domain line's name or an alias, in any case,
// here as in the listing; the nodes of the same net and node in other networks stay.
TEST_F(DomainsTest, APatternsDomainSelectsThatNetworkByAnyOfItsNames) {
  const struct {
    const char* pattern;
    const char* address;
    const char* file;  // the one file changed
  } cases[] = {
      {"1/100@FSX.NET", "21:1/100.0@fsxnet", "fsx/00010064"},
      {"21:1/100@fsxnet", "21:1/100.0@fsxnet", "fsx/00010064"},
      {"1/100@fido", "3:1/100.0@fidonet", "outb.003/00010064"},
      {"*@AmigaNet", "39:1/100.0@amiganet", "amiga/outb/00010064"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    fs = MemoryFileSystem();
    SetUp();
    fs.add_folder("outb");  // the zone folders beside it are fidonet's only with it
    for (const char* file : {"outb.003/00010064", "fsx/00010064", "amiga/outb/00010064"}) {
      fs.add_file(std::string(file) + ".out", kP1);
    }
    const RunResult r = run({c.pattern, "/C"});
    EXPECT_EQ(r.out, outbound_header_lines("outb") +
                         packets_line("CRASHing ", c.address, "normal to crash", kP1) +
                         end_of_scan() + node_summary(1));
    EXPECT_EQ(r.err, "");
    for (const char* file : {"outb.003/00010064", "fsx/00010064", "amiga/outb/00010064"}) {
      EXPECT_TRUE(fs.exists(std::string(file) + (std::string(file) == c.file ? ".cut" : ".out")))
          << file;
    }
    const RunResult listed =
        run_whole(fs, {"--binkd-config", "binkd.cfg", "--list", "--plain", c.pattern});
    EXPECT_EQ(listed.out.substr(listed.out.find('\n') + 1),
              std::string(c.address) + "\tcrash\t1\t" + std::to_string(kP1.size()) +
                  "\t0\t0\t0\t-\n");
  }
}

// The same 4D address in two networks is two nodes, each with its own files and line.
TEST_F(DomainsTest, OneAddressInTwoNetworksIsTwoNodes) {
  fs.add_file("binkd.cfg", "domain fidonet outb 2\ndomain othernet other 2\n");
  fs.add_file("outb/00fa0002.cut", kP1);
  fs.add_file("other/00fa0002.cut", kP2);
  const RunResult r = run({"2:250/2", "/XC"});
  EXPECT_EQ(r.out, outbound_header_lines("outb") +
                       packets_line("Crash stripped from ", "2:250/2.0@fidonet", "crash to normal", kP1) +
                       packets_line("Crash stripped from ", "2:250/2.0@othernet", "crash to normal", kP2) +
                       end_of_scan() + node_summary(2));
  EXPECT_EQ(outbound_files(), (Files{{"outb/00fa0002.out", kP1}, {"other/00fa0002.out", kP2}}));
}

// binkd takes two domains naming one folder: its files are taken once, as the first domain's.
TEST_F(DomainsTest, AFolderNamedByTwoDomainsIsScannedOnceAsTheFirstOnes) {
  const struct {
    const char* config;
    const char* address;  // of the folder's node in the report line
  } cases[] = {
      // The one folder of the run: its lines are as a single network's.
      {"domain fidonet outb 2\ndomain fsxnet outb/ 21\n", "2:250/2.0"},
      {"domain fidonet outb 2\ndomain fsxnet ./outb 21\ndomain f2 .//outb// 22\n", "2:250/2.0"},
      {"domain fidonet outb 2\ndomain fsxnet outb 21\ndomain amiganet amiga 39\n", "2:250/2.0@fidonet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    fs = MemoryFileSystem();
    fs.add_file("binkd.cfg", c.config);
    fs.add_file("outb/00fa0002.out", kP1);
    fs.add_file("amiga/00010001.hut", kP2);
    const RunResult r = run({"*/*", "/C"});
    std::string lines = packets_line("CRASHing ", c.address, "normal to crash", kP1);
    int nodes = 1;
    if (std::string(c.config).find("amiga") != std::string::npos) {
      lines += packets_line("CRASHing ", "39:1/1.0@amiganet", "hold to crash", kP2);
      nodes = 2;
    }
    EXPECT_EQ(r.out, outbound_header_lines("outb") + lines + end_of_scan() + node_summary(nodes));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs.exists("outb/00fa0002.cut"));
  }
}

// A network whose folder is not there has no mail yet: the others are scanned without a word;
// one whose folder is a link or no folder is named and passed over. Only when no network's
// folder can be read is the outbound unusable, told for the first.
TEST_F(DomainsTest, ANetworksFolderMissingOrUnusable) {
  {
    SCOPED_TRACE("missing");
    fs.add_file("fsx/00010064.out", kP1);
    const RunResult r = run({"--exit-status", "1/100", "/H"});
    EXPECT_EQ(r.out, outbound_header_lines("outb") +
                         packets_line(" HOLDing ", "21:1/100.0@fsxnet", "normal to hold", kP1) +
                         end_of_scan() + node_summary(1));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }
  {
    SCOPED_TRACE("a link and a file");
    fs.add_folder("root");
    fs.add_link("outb", "root");
    fs.add_file("amiga/outb", "no folder");
    const RunResult r = run({"--exit-status", "1/100", "/C"});
    EXPECT_EQ(r.out, outbound_header_lines("outb") +
                         packets_line("CRASHing ", "21:1/100.0@fsxnet", "hold to crash", kP1) +
                         end_of_scan() + node_summary(1));
    EXPECT_EQ(r.err,
              "novra: outbound folder \"outb\" is a symbolic link: no node is found\n"
              "novra: outbound folder \"amiga/outb\" is not a folder: no node is found\n");
    EXPECT_EQ(r.exit_code, 0);
  }
  {
    SCOPED_TRACE("none");
    fs = MemoryFileSystem();
    SetUp();
    fs.add_file("amiga/outb", "no folder");
    const RunResult r = run({"--exit-status", "1/100", "/C"});
    EXPECT_EQ(r.out, outbound_header_lines("outb") + kNoFiles + node_summary(0));
    EXPECT_EQ(r.err,
              "novra: outbound folder \"outb\" does not exist: no node is found\n"
              "novra: outbound folder \"amiga/outb\" is not a folder: no node is found\n");
    EXPECT_EQ(r.exit_code, 78);
  }
}

// What binkd refuses in any file, and a zone NOVRA cannot take in any domain, stops the run.
TEST_F(DomainsTest, ALineBinkdRefusesOrAZoneTooLargeInAnyDomainStopsTheRun) {
  const struct {
    const char* nets;
    const char* err;
  } cases[] = {
      {"domain fsxnet fsx 21\ndomain amiganet amiga.d 39\n",
       "nets.cfg line 2: the outbound of domain amiganet ends in a name with a dot"},
      {"domain fsxnet fsx 21\naddress 21:3\n", "nets.cfg line 2: 21:3: the address cannot be parsed"},
      {"domain fsxnet fsx 70000\n", "the zone of domain fsxnet is past 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nets);
    fs.add_file("nets.cfg", c.nets);
    fs.add_file("fsx/00010064.out", kP1);
    const RunResult r = run({"--exit-status", "1/100", "/C"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "novra: cannot use binkd.cfg as binkd's configuration: " + std::string(c.err) + "\n");
    EXPECT_EQ(r.exit_code, 78);
    EXPECT_TRUE(fs.exists("fsx/00010064.out"));
  }
}

// A failing disk in a network after the first: the diagnostic names that network's outbound.
TEST_F(DomainsTest, ADiskErrorNamesTheOutboundOfItsNetwork) {
  fs.add_file("outb/00fa0002.out", kP1);
  fs.add_file("fsx/00010064.flo", "/f/a\n");
  FaultyFileSystem failing(fs);
  failing.add(first_fails(FsCall::kRead, SysErr::kIo, "00010064.flo"));
  FakeClock clock;
  const RunResult r = run_whole(failing, {"--binkd-config", "binkd.cfg", "--no-pause", "*/*", "/C"},
                                {.clock = &clock});
  EXPECT_EQ(r.out, outbound_header_lines("outb") +
                       packets_line("CRASHing ", "2:250/2.0@fidonet", "normal to crash", kP1) +
                       error_report("57", "2"));
  EXPECT_EQ(r.err,
            "novra: error 57: the disk failed (I/O error) while the outbound \"fsx\" was read, at "
            "fsx/00010064.flo; no node after the last report line was changed; check the disk "
            "(dmesg), then run again\n");
}

// The listing of several networks: each network's rows under its heading, every row with its 5D
// address, the column as wide as the longest; --plain rows with the 5D address alone.
TEST_F(DomainsTest, TheListingOfSeveralNetworks) {
  constexpr int64_t kNow = 1798160000;
  fs.set_now(kNow - 90);
  fs.add_file("outb/00fa0002.out", kP1);
  fs.add_file("fsx/00010064.pnt/00000005.hut", kP2);
  fs.add_file("amiga/outb/00be0001.cut", kP1);
  FakeClock clock;
  clock.set_unix_time(kNow);
  const auto list = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = {"--binkd-config", "binkd.cfg", "--list"};
    all.insert(all.end(), extra.begin(), extra.end());
    return run_whole(fs, all, {.clock = &clock});
  };
  const std::string p1 = std::to_string(kP1.size());
  const std::string p2 = std::to_string(kP2.size());
  const RunResult r = list({});
  EXPECT_EQ(r.out,
            "address              flavours       packets      bytes files        bytes  oldest flags\r\n"
            "fidonet (outb)\r\n"
            "2:250/2.0@fidonet    normal               1        " + p1 + "     0            0      1m -\r\n"
            "fsxnet (fsx)\r\n"
            "21:1/100.5@fsxnet    hold                 1        " + p2 + "     0            0      1m -\r\n"
            "amiganet (amiga/outb)\r\n"
            "39:190/1.0@amiganet  crash                1        " + p1 + "     0            0      1m -\r\n");
  EXPECT_EQ(r.err, "");
  const RunResult plain = list({"--plain", "1/100.ALL"});
  EXPECT_EQ(plain.out,
            "#address\tflavours\tpackets\tpacket-bytes\tfiles\tfile-bytes\toldest-seconds\tflags\n"
            "21:1/100.5@fsxnet\thold\t1\t" + p2 + "\t0\t0\t90\t-\n");
}

// Each address of the walk knows its network: the domain line's own name for binkd's places,
// none for --outbound DIR; it is shown wherever the outbound is the folders of more than one
// network, whether each is there or not.
TEST(OutboundWalkDomains, EachAddressKnowsItsNetwork) {
  MemoryFileSystem fs;
  fs.add_file("outb/00fa0002.out", kP1);
  fs.add_file("fsx/00010064.out", kP1);
  {
    const OutboundWalk walk(fs, {{"outb", 2, std::nullopt}});
    ASSERT_EQ(walk.units.size(), 1u);
    const OutboundUnit& unit = walk.units.begin()->second;
    EXPECT_EQ(unit.destination().domain, std::nullopt);
    EXPECT_EQ(unit.address(), "2:250/2.0");
  }
  {
    const OutboundWalk walk(fs, {{"outb", 2, "FidoNet"}, {"none", 3, "other"}});
    ASSERT_EQ(walk.units.size(), 1u);
    EXPECT_EQ(walk.units.begin()->second.destination().domain, "FidoNet");
    EXPECT_EQ(walk.units.begin()->second.address(), "2:250/2.0@FidoNet");
  }
  {
    const OutboundWalk walk(fs, {{"outb", 2, "FidoNet"}, {"fsx", 21, "fsxnet"}});
    std::vector<std::string> seen;
    for (const auto& [key, unit] : walk.units) seen.push_back(unit.address() + " " + *unit.destination().domain);
    EXPECT_EQ(seen, (std::vector<std::string>{"2:250/2.0@FidoNet FidoNet", "21:1/100.0@fsxnet fsxnet"}));
  }
  EXPECT_EQ(fs.open_folders(), 0);
}

}  // namespace
}  // namespace novra
