// Whole runs on a Binkley-style outbound in memory: the flavour change per node, its lines, the
// busy flags, moves and merges, names that stand for no regular file, malformed packets, the
// options, and the flag of a run that was killed. Exact console bytes and file bytes after the
// run. What each action does to a node is in each_action_test.cpp, the listing in
// outbound_list_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "bso/busy_flag.h"
#include "support/fake_signals.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;
using Files = std::map<std::string, std::string>;

const std::string kHeader = outbound_header_lines("outb");
const std::string kOut = "outb/00fa0002.out";
const std::string kCut = "outb/00fa0002.cut";
const std::string kHut = "outb/00fa0002.hut";
const std::string kFlo = "outb/00fa0002.flo";
const std::string kClo = "outb/00fa0002.clo";
const std::string kBsy = "outb/00fa0002.bsy";

// Puts the test's own arguments after a fixed start. Zone 2 belongs to the folder outb itself, so
// a file in outb is expected to print as 2:net/node.
std::vector<std::string> args(std::initializer_list<std::string> dos) {
  std::vector<std::string> all = {"--outbound", "outb", "--zone", "2", "--no-pause"};
  all.insert(all.end(), dos.begin(), dos.end());
  return all;
}

// The scan's lines around the nodes' own.
std::string scan(const std::string& lines, int changed) {
  return kHeader + lines + end_of_scan() + node_summary(changed);
}

class OutboundTest : public ::testing::Test {
 protected:
  // Adds a leak check to the run: whatever path it took, skips and refusals included, the file
  // system must have no handle or folder open afterwards. EXPECT is used because a function that
  // returns a value can't use ASSERT.
  RunResult run(std::initializer_list<std::string> dos) {
    RunResult r = run_whole(fs, args(dos));
    EXPECT_EQ(fs.open_handles(), 0);
    EXPECT_EQ(fs.open_folders(), 0);
    return r;
  }
  // Only the names given, with these bytes; nothing else below outb.
  void expect_files(const Files& expected) {
    // Compares the full map, so a leftover flag, hidden .novra file or temporary file fails the
    // test just as a missing file does. The prefix has no slash, which also takes in sibling zone
    // folders such as outb.003.
    Files below;
    for (const auto& [path, bytes] : fs.files()) {
      if (path.starts_with("outb")) below[path] = bytes;
    }
    EXPECT_EQ(below, expected);
  }

  MemoryFileSystem fs;
};

// One message here and two in kP2, so a merge of both has three texts whose order shows which
// packet came first.
const std::string kP1 = make_packet({"one\r"});
const std::string kP2 = make_packet({"two\r", "three\r"});
// The flag of a run (id 77) that died merging 00fa0002.out (hidden, kP2) into 00fa0002.cut (kP1).
const std::string kDeadMergeFlag =
    busy_flag_text(77, MoveStep{StepKind::kMergePacket, "00fa0002.out", "00fa0002.cut", kP1.size()});

TEST_F(OutboundTest, TheTypicalRunCrashesANodesNormalMail) {
  fs.add_file(kOut, kP1);
  fs.add_file(kFlo, "^/files/a.zip\n/files/b.txt\n");
  // With no zone in the pattern the node is found in whatever zone has it. The exit code checked
  // below is the number of changed nodes, 1, although two files move.
  const RunResult r = run({"250/2", "/C"});
  EXPECT_EQ(r.out, scan(line("CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                             std::to_string(kP1.size()) + " bytes, 2 listed files"),
                        1));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 1);
  expect_files({{kCut, kP1}, {kClo, "^/files/a.zip\n/files/b.txt\n"}});
}

TEST_F(OutboundTest, APacketMergesIntoTheTargetWithItsHeaderKeptAndOneTerminator) {
  fs.add_file(kOut, kP2);
  fs.add_file(kCut, kP1);
  const RunResult r = run({"250/2", "/C"});
  // The bytes reported are the size of the source file, its header and terminator included, not
  // the amount by which the target grows.
  EXPECT_EQ(r.out, scan(line("CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                             std::to_string(kP2.size()) + " bytes, 0 listed files"),
                        1));
  // The target loses its two terminator bytes, and the source is taken from offset 58, past its
  // packet header. The result is therefore 60 bytes shorter than both files together and ends with
  // the source's terminator.
  expect_files({{kCut, kP1.substr(0, kP1.size() - 2) + kP2.substr(58)}});
  EXPECT_EQ(message_texts(fs.file(kCut)), (std::vector<std::string>{"one\r", "two\r", "three\r"}));
}

TEST_F(OutboundTest, FlowLinesMergeWithoutExactDuplicatesAndWithTheirPrefixes) {
  // The source uses CR LF, while the target uses LF and lacks a newline after its last line. Lines
  // must compare equal without their endings, and the target needs a newline before anything is
  // appended to it.
  fs.add_file(kFlo, "^/f/a.zip\r\n#/f/b.txt\r\n/f/c\r\n");
  fs.add_file(kClo, "/f/c\n^/f/a.zip");
  const RunResult r = run({"250/2", "/C"});
  // All three source lines are counted, the two duplicates as well: the count tells what was found
  // in the source, not what was added.
  EXPECT_EQ(r.out, scan(line("CRASHing 2:250/2.0 (normal to crash): 0 packets, 0 bytes, "
                             "3 listed files"),
                        1));
  // Target lines keep their place and only #/f/b.txt is new. It is written with LF although it
  // came with CR LF, and its # prefix stays.
  expect_files({{kClo, "/f/c\n^/f/a.zip\n#/f/b.txt\n"}});
}

// One packet or one flow file of each flavour under each action: the flavour letter of its
// name after the run ("o" normal, .out and .flo; "c" crash, "h" hold, "d" direct, "i" immediate). Direct and
// immediate mail was chosen on purpose and is never moved; /F moves flow files only; a file
// that is as asked already stays where it is and its node is not counted.
TEST_F(OutboundTest, EveryFlavourUnderEveryAction) {
  const struct {
    const char* switches;
    const char* packets;  // the letters after, from normal, crash, hold, direct, immediate
    const char* flows;
  } cases[] = {
      {"/Q", "ochdi", "ochdi"},       {"/C", "cccdi", "cccdi"},   {"/H", "hhhdi", "hhhdi"},
      {"/XC", "oohdi", "oohdi"},      {"/XH", "ocodi", "ocodi"},  {"/XC/XH", "ooodi", "ooodi"},
      {"/C/F", "ochdi", "cccdi"},     {"/XH/F", "ochdi", "ocodi"},
  };
  const std::string letters = "ochdi";
  for (const auto& c : cases) {
    for (const bool flow : {false, true}) {
      for (std::size_t from = 0; from < letters.size(); ++from) {
        SCOPED_TRACE(std::string(c.switches) + (flow ? " flow " : " packet ") + letters[from]);
        fs = MemoryFileSystem();
        const std::string bytes = flow ? "/f/a\n" : kP1;
        const auto name = [&](char letter) {
          if (!flow) return std::string("outb/00fa0002.") + letter + "ut";
          return std::string("outb/00fa0002.") + (letter == 'o' ? 'f' : letter) + "lo";
        };
        fs.add_file(name(letters[from]), bytes);
        const RunResult r = run({"250/2", c.switches});
        const char to = (flow ? c.flows : c.packets)[from];
        expect_files({{name(to), bytes}});
        const int moved = to != letters[from] ? 1 : 0;
        EXPECT_TRUE(r.out.ends_with(end_of_scan() + node_summary(moved))) << r.out;
        EXPECT_EQ(r.exit_code, moved);
      }
    }
  }
}

// One packet each for nodes of two nets and two zones and a point: what patterns tell apart.
Files nodes_of_two_zones() {
  return {
      {"outb/00fa0002.out", kP1},               // 2:250/2
      {"outb/00fa0003.out", kP1},               // 2:250/3
      {"outb/00fb0002.out", kP1},               // 2:251/2
      {"outb/00fa0002.pnt/00000005.out", kP1},  // 2:250/2.5
      {"outb.003/00fa0002.out", kP1},           // 3:250/2
  };
}

TEST_F(OutboundTest, AddressPatternsZonesAndPointsSelectNodesAsForNetmail) {
  const Files pristine = nodes_of_two_zones();
  const struct {
    std::vector<std::string> addresses;
    std::vector<std::string> changed;
  } cases[] = {
      {{"250/2"}, {"2:250/2.0", "3:250/2.0"}},
      {{"2:250/2"}, {"2:250/2.0"}},
      {{"3:250/2"}, {"3:250/2.0"}},
      {{"250/2.5"}, {"2:250/2.5"}},
      {{"250/2.ALL"}, {"2:250/2.0", "2:250/2.5", "3:250/2.0"}},
      {{"2:250/ALL"}, {"2:250/2.0", "2:250/2.5", "2:250/3.0"}},
      {{"*/ALL"}, {"2:250/2.0", "2:250/2.5", "2:250/3.0", "2:251/2.0", "3:250/2.0"}},
      {{"0250/2"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses.front());
    fs = MemoryFileSystem();
    for (const auto& [path, bytes] : pristine) fs.add_file(path, bytes);
    std::vector<std::string> a = args({});
    a.insert(a.end(), c.addresses.begin(), c.addresses.end());
    a.push_back("/H");
    const RunResult r = run_whole(fs, a);
    std::string lines;
    for (const std::string& address : c.changed) {
      lines += line(" HOLDing " + address + " (normal to hold): 1 packet, " +
                    std::to_string(kP1.size()) + " bytes, 0 listed files");
    }
    EXPECT_EQ(r.out, scan(lines, static_cast<int>(c.changed.size())));
    int held = 0;
    for (const auto& [path, bytes] : fs.files()) held += path.ends_with(".hut") ? 1 : 0;
    EXPECT_EQ(held, static_cast<int>(c.changed.size()));
  }
}

// --outbound DIR tells no network: an address with a domain selects the nodes the address
// without it selects, and the run says so once. binkd's configuration tells it: the network of
// its main zone, named by the domain or any alias of it.
TEST_F(OutboundTest, DomainsSelectNodesByTheNetworkBinkdsConfigurationTells) {
  const Files pristine = nodes_of_two_zones();
  const std::string hold_line = " (normal to hold): 1 packet, " + std::to_string(kP1.size()) +
                                " bytes, 0 listed files";
  const auto fresh = [&] {
    fs = MemoryFileSystem();
    for (const auto& [path, bytes] : pristine) fs.add_file(path, bytes);
  };
  const struct {
    std::vector<std::string> addresses;
    std::vector<std::string> changed;
  } unknown[] = {
      {{"*@fsxnet"}, {"2:250/2.0", "2:250/2.5", "2:250/3.0", "2:251/2.0", "3:250/2.0"}},
      {{"2:250/2@fidonet"}, {"2:250/2.0"}},
      {{"250/2.ALL@FIDONET"}, {"2:250/2.0", "2:250/2.5", "3:250/2.0"}},
  };
  for (const auto& c : unknown) {
    SCOPED_TRACE(c.addresses.front());
    fresh();
    std::vector<std::string> a = args({});
    a.insert(a.end(), c.addresses.begin(), c.addresses.end());
    a.push_back("/H");
    const RunResult r = run_whole(fs, a);
    std::string lines;
    for (const std::string& address : c.changed) lines += line(" HOLDing " + address + hold_line);
    EXPECT_EQ(r.out, scan(lines, static_cast<int>(c.changed.size())));
    EXPECT_EQ(r.err, "novra: the network of node " + c.changed.front() +
                         " cannot be told without binkd's configuration: addresses with a "
                         "domain select such nodes on zone, net, node and point alone (give "
                         "--binkd-config FILE instead of --outbound DIR)\n");
  }

  const struct {
    const char* address;
    bool changed;
  } told[] = {{"250/2@fidonet", true}, {"2:250/2@FIDO", true}, {"*@Fido", true},
              {"250/2@fsxnet", false}, {"*@fsxnet", false}, {"250/2@fido7", false}};
  for (const auto& c : told) {
    SCOPED_TRACE(c.address);
    fs = MemoryFileSystem();
    fs.add_file("binkd.cfg", "domain fidonet outb 2\ndomain fido alias-for fidonet\n");
    fs.add_file(kOut, kP1);
    const RunResult r =
        run_whole(fs, {"--binkd-config", "binkd.cfg", "--no-pause", c.address, "/H"});
    EXPECT_EQ(r.out, outbound_header_lines("outb") +
                         (c.changed ? line(" HOLDing 2:250/2.0" + hold_line) : "") +
                         end_of_scan() + node_summary(c.changed ? 1 : 0));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs.exists(kHut), c.changed);
  }
}

TEST_F(OutboundTest, ABusyNodeIsLeftAloneWithALineAndAnotherProgramsFlagStays) {
  const struct {
    const char* flag;
    std::string bytes;
  } cases[] = {
      {"outb/00fa0002.bsy", "16800\n"},  // binkd's session
      {"outb/00fa0002.csy", "16800\n"},  // binkd's call
      {"outb/00FA0002.BSY", ""},         // any case, empty as CrashMail makes it
      {"outb/00fa0002.bsy", "4243\nnovra\n"},  // a NOVRA that runs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    fs = MemoryFileSystem();
    fs.add_file(kOut, kP1);
    fs.add_file(c.flag, c.bytes);
    FakeClock clock;
    FakeProcesses processes;
    processes.set_running(4243);
    const RunResult r = run_whole(fs, args({"250/2", "/C"}), {.clock = &clock, .processes = &processes});
    EXPECT_EQ(r.out, kHeader + "\r\n" +
                         line("\aSkipping 2:250/2.0: " + std::string(c.flag).substr(5) +
                              " says another program works with the node") +
                         end_of_scan() + node_summary(0));
    EXPECT_EQ(r.err, "novra: 1 node was passed over\n");
    expect_files({{kOut, kP1}, {c.flag, c.bytes}});
  }
}

TEST_F(OutboundTest, NamesOfNoRegularFileAreRefusedAndNothingOfTheNodeMoves) {
  const struct {
    EntryKind kind;
    const char* reason;
  } cases[] = {{EntryKind::kLink, " is a symbolic link"}, {EntryKind::kOther, " is not a regular file"}};
  for (const auto& c : cases) {
    for (const std::string& special : {kCut, kFlo}) {
      SCOPED_TRACE(special + std::to_string(static_cast<int>(c.kind)));
      fs = MemoryFileSystem();
      fs.add_file(kOut, kP1);
      fs.add_file(kClo, "/f/a\n");
      fs.add_special(special, c.kind);
      const RunResult r = run({"250/2", "/C"});
      EXPECT_EQ(r.out, kHeader + "\r\n" +
                           line("\aSkipping 2:250/2.0: " + special.substr(5) + c.reason) +
                           end_of_scan() + node_summary(0));
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_TRUE(fs.exists(kOut));
      EXPECT_FALSE(fs.exists(kBsy));
    }
  }
}

// The flow file a flow file would merge into, a link, a pipe or a folder: the node is left as
// it is with its line, and a dry run says so as the change does, instead of reporting a change
// the run would refuse.
TEST_F(OutboundTest, AFlowFileToMergeIntoThatIsNoRegularFileLeavesTheNodeInADryRunToo) {
  const struct {
    std::function<void(MemoryFileSystem&)> put;
    const char* reason;
  } cases[] = {
      {[](MemoryFileSystem& f) { f.add_special(kClo, EntryKind::kLink); }, " is a symbolic link"},
      {[](MemoryFileSystem& f) { f.add_special(kClo, EntryKind::kOther); }, " is not a regular file"},
      {[](MemoryFileSystem& f) { f.add_folder(kClo); }, " is not a regular file"},
  };
  for (const auto& c : cases) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.reason) + (dry ? " dry run" : ""));
      fs = MemoryFileSystem();
      fs.add_file(kFlo, "/f/a\n");
      c.put(fs);
      const Files before = fs.files();
      std::vector<std::string> a = args({"250/2", "/C"});
      if (dry) a.insert(a.begin(), "--dry-run");
      const RunResult r = run_whole(fs, a);
      EXPECT_EQ(r.out, kHeader + "\r\n" + line("\aSkipping 2:250/2.0: 00fa0002.clo" + std::string(c.reason)) +
                           end_of_scan() + line("") +
                           line(dry ? "Nodes modified    - 0 (dry run)" : "Nodes modified    - 0") +
                           line("Elapsed Time      - 00:00:00"));
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(fs.files(), before);
      EXPECT_TRUE(fs.writes().empty());
      EXPECT_EQ(fs.open_handles(), 0);
    }
  }
}

// A point's files are 0000PPPP.ext in its node's point folder, PPPP from 1 up: a name of point 0
// there is no point's, and never the node's (whose files are beside the folder). It is left as
// it is, and never renamed to the node's name inside the point folder, where no mailer looks.
TEST_F(OutboundTest, AFileOfPointZeroInAPointFolderIsNoPointsAndStaysAsItIs) {
  const std::string point_zero = "outb/00fa0002.pnt/00000000.hlo";
  for (const bool own_files : {true, false}) {
    SCOPED_TRACE(own_files);
    fs = MemoryFileSystem();
    if (own_files) fs.add_file(kHut, kP1);
    fs.add_file(point_zero, "/f/a\n");
    fs.add_file("outb/00fa0002.pnt/00000005.hut", kP2);
    const RunResult r = run({"250/2.ALL", "/XH"});
    const std::string node_line =
        own_files ? line("Hold stripped from 2:250/2.0 (hold to normal): 1 packet, " +
                         std::to_string(kP1.size()) + " bytes, 0 listed files")
                  : "";
    EXPECT_EQ(r.out, scan(node_line + line("Hold stripped from 2:250/2.5 (hold to normal): 1 packet, " +
                                           std::to_string(kP2.size()) + " bytes, 0 listed files"),
                          own_files ? 2 : 1));
    Files expected = {{point_zero, "/f/a\n"}, {"outb/00fa0002.pnt/00000005.out", kP2}};
    if (own_files) expected[kOut] = kP1;
    expect_files(expected);
  }
}

TEST_F(OutboundTest, AMalformedPacketIsNotMergedWithALine) {
  const struct {
    const char* what;
    std::string out;
    std::string cut;
    const char* named;
  } cases[] = {
      {"short source", kP1.substr(0, 40), kP1, "00fa0002.out"},
      {"source without terminator", kP2.substr(0, kP2.size() - 2), kP1, "00fa0002.out"},
      {"target without terminator", kP2, kP1.substr(0, kP1.size() - 1), "00fa0002.cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs = MemoryFileSystem();
    fs.add_file(kOut, c.out);
    fs.add_file(kCut, c.cut);
    const RunResult r = run({"250/2", "/C"});
    EXPECT_EQ(r.out, kHeader + "\r\n" +
                         line("\aSkipping 2:250/2.0: " + std::string(c.named) +
                              " is not a well-formed packet: not merged") +
                         end_of_scan() + node_summary(0));
    expect_files({{kOut, c.out}, {kCut, c.cut}});
  }
}

TEST_F(OutboundTest, AMalformedPacketStillMovesWhereNothingIsMerged) {
  // The same 40-byte stub that stops a merge is fine here: there is no .cut yet, so the file gets
  // its new name and its contents don't matter.
  fs.add_file(kOut, kP1.substr(0, 40));
  const RunResult r = run({"250/2", "/C"});
  EXPECT_EQ(r.exit_code, 1);
  expect_files({{kCut, kP1.substr(0, 40)}});
}

TEST_F(OutboundTest, TheSharedOptions) {
  fs.add_file(kOut, kP1);
  const std::string changed = "CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                              std::to_string(kP1.size()) + " bytes, 0 listed files";
  const Files before = {{kOut, kP1}};
  {
    SCOPED_TRACE("dry run");
    const RunResult r = run({"--dry-run", "250/2", "/C"});
    EXPECT_EQ(r.out, scan(line(changed + " (dry run)"), 0).substr(0, 0) + kHeader +
                         line(changed + " (dry run)") + end_of_scan() +
                         "\r\nNodes modified    - 1 (dry run)\r\nElapsed Time      - 00:00:00\r\n");
    expect_files(before);
    EXPECT_TRUE(fs.writes().empty());
  }
  {
    SCOPED_TRACE("quiet and plain");
    const RunResult r = run({"--quiet", "--plain", "--dry-run", "250/2", "/C"});
    EXPECT_EQ(r.out, changed + " (dry run)\n\nNodes modified    - 1 (dry run)\n"
                               "Elapsed Time      - 00:00:00\n");
  }
  {
    SCOPED_TRACE("exit status");
    fs.add_file("outb/00fa0003.out", kP1);
    fs.add_file("outb/00fa0003.bsy", "1\n");
    const RunResult r = run({"--exit-status", "*/ALL", "/C"});
    EXPECT_EQ(r.exit_code, 1);  // a node passed over
    expect_files({{kCut, kP1}, {"outb/00fa0003.out", kP1}, {"outb/00fa0003.bsy", "1\n"}});
  }
}

TEST_F(OutboundTest, NothingToDoAndNoOutbound) {
  {
    SCOPED_TRACE("empty");
    fs.add_folder("outb");
    EXPECT_EQ(run({"250/2", "/C"}).out, kHeader + kNoFiles + node_summary(0));
  }
  {
    SCOPED_TRACE("missing");
    fs = MemoryFileSystem();
    const RunResult r = run({"--exit-status", "250/2", "/C"});
    EXPECT_EQ(r.out, kHeader + kNoFiles + node_summary(0));
    EXPECT_EQ(r.err, "novra: outbound folder \"outb\" does not exist: no node is found\n");
    EXPECT_EQ(r.exit_code, 78);
  }
}

TEST_F(OutboundTest, TheOutboundFromBinkdsConfiguration) {
  fs.add_file("binkd.cfg",
              "# the node\r\nkill-old-bsy 12h\r\ninclude more.cfg\r\n");
  fs.add_file("more.cfg", "domain fidonet \"spool\\\\outb\" 2\ndomain othernet other 9\n");
  fs.add_file("spool/outb/00fa0002.out", kP1);
  fs.add_file("spool/outb.003/00fa0002.out", kP1);
  const RunResult r =
      run_whole(fs, {"--binkd-config", "binkd.cfg", "--no-pause", "2:250/2", "/H"});
  EXPECT_EQ(r.out, outbound_header_lines("spool/outb") +
                       line(" HOLDing 2:250/2.0@fidonet (normal to hold): 1 packet, " +
                            std::to_string(kP1.size()) + " bytes, 0 listed files") +
                       end_of_scan() + node_summary(1));
  EXPECT_TRUE(fs.exists("spool/outb/00fa0002.hut"));
  EXPECT_TRUE(fs.exists("spool/outb.003/00fa0002.out"));

  fs.add_file("bad.cfg", "domain fidonet /o 0\n");
  const RunResult bad = run_whole(fs, {"--binkd-config", "bad.cfg", "250/2", "/H"});
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.exit_code, 78);
  EXPECT_TRUE(bad.err.starts_with("novra: cannot use bad.cfg as binkd's configuration: bad.cfg line 1"))
      << bad.err;
  const RunResult missing = run_whole(fs, {"--binkd-config", "none.cfg", "250/2", "/H"});
  EXPECT_EQ(missing.err,
            "novra: cannot use none.cfg as binkd's configuration: it cannot be read\n");
  EXPECT_EQ(missing.exit_code, 78);
}

// binkd's configuration and the files it includes are read as root from a mailer's script: a
// link in the place of either, to a file outside the operator's, is never read through. Links
// among the folders of the path the operator gave are followed.
TEST_F(OutboundTest, BinkdsConfigurationIsNeverReadThroughALinkItsNameIs) {
  fs.add_file("etc/real.cfg", "domain fidonet outb 2\n");
  fs.add_file("outb/00fa0002.out", kP1);
  fs.add_link("binkd.cfg", "etc/real.cfg");
  const RunResult linked = run_whole(fs, {"--binkd-config", "binkd.cfg", "250/2", "/H"});
  EXPECT_EQ(linked.out, "");
  EXPECT_EQ(linked.err,
            "novra: cannot use binkd.cfg as binkd's configuration: it is a symbolic link, which is "
            "never followed: give the file it names instead\n");
  EXPECT_EQ(linked.exit_code, 78);

  fs.add_file("main.cfg", "# the node\ninclude inc.cfg\n");
  fs.add_link("inc.cfg", "etc/real.cfg");
  const RunResult included = run_whole(fs, {"--binkd-config", "main.cfg", "250/2", "/H"});
  EXPECT_EQ(included.out, "");
  EXPECT_EQ(included.err,
            "novra: cannot use main.cfg as binkd's configuration: main.cfg line 2: cannot open "
            "inc.cfg: it is a symbolic link, which is never followed: include the file it names "
            "instead\n");
  EXPECT_EQ(included.exit_code, 78);
  EXPECT_TRUE(fs.exists("outb/00fa0002.out"));

  fs.add_link("conf", "etc");
  const RunResult through_folder =
      run_whole(fs, {"--binkd-config", "conf/real.cfg", "--no-pause", "250/2", "/H"});
  EXPECT_EQ(through_folder.exit_code, 1);
  EXPECT_TRUE(fs.exists("outb/00fa0002.hut"));
}

TEST(OutboundOptions, Errors) {
  MemoryFileSystem fs;
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--outbound", "o", "250/2", "/C"}, "--outbound needs --zone N, the zone of its folder"},
      {{"--outbound", "o", "--zone", "4096", "250/2", "/C"},
       "--outbound needs a zone from 1 to 4095 (three hex digits in DIR.ZZZ)"},
      {{"--outbound", "o", "--zone", "2", "--config", "n", "250/2", "/C"},
       "--outbound and --config cannot go together"},
      {{"--binkd-config", "b", "--outbound", "o", "--zone", "2", "250/2", "/C"},
       "--outbound and --binkd-config cannot go together"},
      {{"--binkd-config", "b", "--zone", "2", "250/2", "/C"},
       "--binkd-config and --zone cannot go together: binkd's domain line gives the zone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult r = run_whole(fs, c.args);
    EXPECT_EQ(r.err, "novra: " + std::string(c.err) + " (see novra --help)\n");
    EXPECT_EQ(r.exit_code, 64);
  }
}

// The flag of a NOVRA that was killed in a step: the next run completes the step, then does its
// own work.
TEST_F(OutboundTest, ADeadRunsStepIsCompletedAndItsFlagTakenOver) {
  // The same result as an undisturbed merge: the target without its terminator, then the source
  // without its header.
  const std::string merged = kP1.substr(0, kP1.size() - 2) + kP2.substr(58);
  // The merge flag records the target's length before the append, so a half-done append can be
  // told from one not begun. In the flow case that length is 3, the "/a\n" of "/a\n/b"; the
  // unfinished "/b" must not stay as a line of its own or join the next one, and the result is /a,
  // /b, /c once each.
  const struct {
    const char* what;
    // What the dead run left. While a merge is under way the source is hidden under its name plus
    // .novra. In the part-way packet case the target reaches 30 bytes past its old length, which
    // ends inside the appended messages.
    Files left;
    // The hidden source, the flag, the dead run's temporary file and the claim must all be gone.
    // The case without a step shows the run's own work as well: its normal packet becomes crash.
    Files after;
  } cases[] = {
      {"hidden, not appended",
       {{kCut, kP1}, {kOut + ".novra", kP2}, {kBsy, kDeadMergeFlag}},
       {{kCut, merged}}},
      {"appended in part",
       {{kCut, merged.substr(0, kP1.size() + 30)}, {kOut + ".novra", kP2}, {kBsy, kDeadMergeFlag}},
       {{kCut, merged}}},
      {"appended whole",
       {{kCut, merged}, {kOut + ".novra", kP2}, {kBsy, kDeadMergeFlag}},
       {{kCut, merged}}},
      {"flow appended in part",
       {{kClo, "/a\n/b"}, {kFlo + ".novra", "/b\n/c\n"}, {kBsy, busy_flag_text(77, MoveStep{StepKind::kMergeFlow, "00fa0002.flo", "00fa0002.clo", 3})}},
       {{kClo, "/a\n/b\n/c\n"}}},
      {"no step, and its temporary file",
       {{kOut, kP1}, {kBsy, "77\nnovra\n"}, {"outb/novra-77.tmp", "77\nnovra\n"}},
       {{kCut, kP1}}},
      {"claimed by a run that died too",
       {{kCut, kP1}, {kOut + ".novra", kP2}, {"outb/00fa0002.bsy.78.claim", kDeadMergeFlag}},
       {{kCut, merged}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs = MemoryFileSystem();
    for (const auto& [path, bytes] : c.left) fs.add_file(path, bytes);
    const RunResult r = run({"250/2", "/C"});
    expect_files(c.after);
    // Completing another run's step counts as ordinary work and gives no message on stderr.
    EXPECT_EQ(r.err, "");
  }
}

// The name a run makes its flag under first is known to anyone who knows its process id: one
// put there beforehand, a link to a file outside the outbound, is removed as a name and never
// followed; the flag is made anew and the node changed.
TEST_F(OutboundTest, AFlagsTemporaryNameMadeALinkBeforehandIsNeverFollowed) {
  fs.add_file(kOut, kP1);
  fs.add_file("victim", "root's\n");
  fs.add_link("outb/novra-4242.tmp", "../victim");
  const RunResult r = run({"250/2", "/C"});
  EXPECT_EQ(r.out, scan(line("CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                             std::to_string(kP1.size()) + " bytes, 0 listed files"),
                        1));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 1);
  expect_files({{kCut, kP1}});
  EXPECT_FALSE(fs.exists("outb/novra-4242.tmp"));
  EXPECT_EQ(fs.file("victim"), "root's\n");
}

// A dead run's merge is completed only into a target the bound of every read allows: one made
// huge meanwhile (sparse, 64 GiB) is never read, and the hidden file gets its name back.
TEST_F(OutboundTest, ADeadRunsMergeIntoATargetMadeHugeMeanwhileIsGivenBack) {
  fs.add_file(kOut + ".novra", kP2);
  fs.add_file(kBsy, kDeadMergeFlag);
  fs.add_sparse(kCut, kP1, int64_t{64} << 30);
  const RunResult r = run({"250/2", "/C"});
  EXPECT_THAT(r.out, ::testing::HasSubstr("Skipping 2:250/2.0: "));
  EXPECT_THAT(r.out, ::testing::HasSubstr(" is too large (over 64 MiB): left as it is\r\n"));
  EXPECT_EQ(r.err, "novra: 1 node was passed over\n");
  expect_files({{kOut, kP2}, {kCut, kP1}});
  EXPECT_EQ(fs.stat(kCut)->size, int64_t{64} << 30);
}

// Whoever may write the outbound may put files named like a run's private one: only a name
// that is exactly "novra-PID.tmp" of a run no longer running is removed; a running one's, and
// every name whose id is no process id (zero, signed, past the largest, or one that would wrap
// to a dead run's 77), stays as it is.
TEST_F(OutboundTest, NamesLikeARunsPrivateFileAreRemovedOnlyForADeadRun) {
  const Files kept = {{"outb/novra-4243.tmp", "a\n"},        {"outb/novra-0.tmp", "b\n"},
                      {"outb/novra-+77.tmp", "c\n"},         {"outb/novra-077x.tmp", "d\n"},
                      {"outb/novra-4294967373.tmp", "e\n"},  {"outb/novra-2147483648.tmp", "f\n"},
                      {"outb/novra-77.tmp.x", "g\n"},        {"outb/novra-.tmp", "h\n"}};
  for (const auto& [path, bytes] : kept) fs.add_file(path, bytes);
  fs.add_file("outb/novra-77.tmp", "77\nnovra\n");
  fs.add_file(kOut, kP1);
  FakeClock clock;
  FakeProcesses processes;
  processes.set_running(4243);
  const RunResult r =
      run_whole(fs, args({"250/2", "/C"}), {.clock = &clock, .processes = &processes});
  EXPECT_EQ(r.out, scan(line("CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                             std::to_string(kP1.size()) + " bytes, 0 listed files"),
                        1));
  EXPECT_EQ(r.err, "");
  Files after = kept;
  after[kCut] = kP1;
  expect_files(after);
}

// A dead run's flag is taken over where it stands: at no moment of the next run is the node
// without it, until the run removes it when the node is done.
TEST_F(OutboundTest, ADeadRunsFlagIsNeverAbsentWhileItIsTakenOver) {
  fs.add_file(kCut, kP1);
  fs.add_file(kOut + ".novra", kP2);
  fs.add_file(kBsy, kDeadMergeFlag);
  FaultyFileSystem watched(fs);
  std::vector<bool> flagged;  // at each call of the run
  Fault f;
  f.call = FsCall::kAny;
  // An nth of 0 makes the hook run before every matching call, and kAny matches them all, so the
  // flag is sampled throughout the run.
  f.nth = 0;
  // The hook asks fs directly and not the watching wrapper, so that its own look isn't a call that
  // sets it off again.
  f.before = [&](const std::string&) { flagged.push_back(fs.exists(kBsy)); };
  watched.add(f);
  FakeClock clock;
  const RunResult r = run_whole(watched, args({"250/2", "/C"}), {.clock = &clock});
  EXPECT_EQ(r.err, "");
  // The samples must be a row of true followed by a row of false. The first check wants the flag
  // there at the start, the second wants no true after the first false. A flag that never goes
  // would pass both, and is caught by the file comparison at the end.
  const auto gone = std::find(flagged.begin(), flagged.end(), false);
  EXPECT_NE(gone, flagged.begin());
  EXPECT_EQ(std::find(gone, flagged.end(), true), flagged.end()) << "the flag was away and back";
  expect_files({{kCut, kP1.substr(0, kP1.size() - 2) + kP2.substr(58)}});
}

// Two runs that find the same dead flag: the one that holds its lock takes it over, the other
// finds the node busy and leaves every file as it is.
TEST_F(OutboundTest, OfTwoRunsTakingOverADeadFlagTheLoserFindsTheNodeBusy) {
  fs.add_file(kCut, kP1);
  fs.add_file(kOut + ".novra", kP2);
  fs.add_file(kBsy, kDeadMergeFlag);
  FaultyFileSystem watched(fs);
  int other = -1;  // the other run's handle on the flag, locked
  // Just before the run asks for its first lock, the other run opens the same flag and locks it
  // through fs. The run under test has then already seen the dead flag, and loses at the lock
  // itself.
  watched.add(file_changes_before(FsCall::kLockFirstByte, 1, "", [&](const std::string&) {
    other = *fs.open(kBsy, OpenMode::kReadWrite);
    ASSERT_EQ(fs.try_lock_first_byte(other), SysErr::kNone);
  }));
  // Taken before the run and compared as a whole: the loser may neither finish the merge nor touch
  // the flag or the hidden source, because the holder of the lock is working on them.
  const auto before = fs.files();
  FakeClock clock;
  const RunResult r = run_whole(watched, args({"250/2", "/C"}), {.clock = &clock});
  EXPECT_NE(r.out.find("Skipping 2:250/2.0: 00fa0002.bsy says another program works with the node"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(fs.files(), before);
  (void)fs.close(other);
}

TEST_F(OutboundTest, AHiddenFileWithoutAFlagIsLeftForTheOperator) {
  fs.add_file(kCut, kP1);
  fs.add_file(kOut + ".novra", kP2);
  const RunResult r = run({"250/2", "/C"});
  EXPECT_EQ(r.out, kHeader + "\r\n" +
                       line("\aSkipping 2:250/2.0: 00fa0002.out.novra was left by a stopped run: "
                            "merge it by hand or give it its name back") +
                       end_of_scan() + node_summary(0));
  expect_files({{kCut, kP1}, {kOut + ".novra", kP2}});
}

TEST_F(OutboundTest, TheFlagIsMadeWholeUnderAPrivateNameAndRemovedAfter) {
  fs.add_file(kOut, kP1);
  FaultyFileSystem watched(fs);
  std::vector<std::string> seen;
  // Runs before each rename and reads the flag as another program would find it at that moment.
  // Reading it there shows that the flag is complete before the packet moves.
  Fault f = file_changes_before(FsCall::kRename, 0, "", [&](const std::string&) {
    seen.push_back(fs.file(kBsy));
  });
  watched.add(f);
  FakeClock clock;
  FakeProcesses processes(31337);
  const RunResult r = run_whole(watched, args({"250/2", "/C"}), {.clock = &clock, .processes = &processes});
  // One rename in the whole run, the packet's own. The flag therefore doesn't get its name by a
  // rename; the single kLink call counted below belongs to it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].starts_with("31337\nnovra move 00fa0002.out 00fa0002.cut\n"));
  // The flag is 256 bytes although its two lines are much shorter, so its size doesn't depend on
  // the step it records.
  EXPECT_EQ(seen[0].size(), 256u);
  const BusyFlag flag = parse_busy_flag(seen[0]);
  EXPECT_TRUE(flag.ours);
  EXPECT_EQ(watched.calls(FsCall::kLink), 1);
  expect_files({{kCut, kP1}});
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// There is no crash file at the start, yet two sources want its name. The result must be one
// packet with the normal message first, then the hold one, and one flow file in which the shared
// line /f/a stands once.
TEST(OutboundMerges, TwoFlavoursIntoATargetThatIsNotThereYet) {
  MemoryFileSystem fs;
  fs.add_file("outb/00fa0002.out", make_packet({"normal\r"}));
  fs.add_file("outb/00fa0002.hut", make_packet({"hold\r"}));
  fs.add_file("outb/00fa0002.flo", "/f/a\n");
  fs.add_file("outb/00fa0002.hlo", "/f/a\n/f/b\n");
  const RunResult r =
      run_whole(fs, {"--outbound", "outb", "--zone", "2", "--no-pause", "250/2", "/C"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(fs.files(), (std::map<std::string, std::string>{
                            {"outb/00fa0002.cut", make_packet({"normal\r", "hold\r"})},
                            {"outb/00fa0002.clo", "/f/a\n/f/b\n"}}));
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// INT, TERM and HUP wait while a node changes and take effect only once its flag is gone: a
// signal never leaves a flag behind.
TEST(OutboundSignals, AreHeldFromTheFlagToItsRemoval) {
  MemoryFileSystem fs;
  fs.add_file("outb/00fa0002.out", make_packet({"a\r"}));
  fs.add_file("outb/00fa0003.hut", make_packet({"b\r"}));
  FakeSignals signals;
  std::vector<bool> flag_at_release;
  // Looks for either node's flag at the moment the signals are let through. Had the flag still
  // been there, a signal taking effect then would have left the node busy for good.
  signals.on_release([&] {
    flag_at_release.push_back(fs.exists("outb/00fa0002.bsy") || fs.exists("outb/00fa0003.bsy"));
  });
  std::vector<bool> held_at_rename;
  FaultyFileSystem watched(fs);
  watched.add(file_changes_before(FsCall::kRename, 0, "",
                                  [&](const std::string&) { held_at_rename.push_back(signals.held()); }));
  const RunResult r = run_whole(watched, {"--outbound", "outb", "--zone", "2", "--no-pause",
                                          "250/ALL", "/C"},
                                {.signals = &signals});
  EXPECT_EQ(r.exit_code, 2);
  // One rename per node, both made with signals held. The two holds counted below show that
  // signals are let through between the nodes and not held for the whole run.
  EXPECT_EQ(held_at_rename, (std::vector<bool>{true, true}));
  EXPECT_EQ(flag_at_release, (std::vector<bool>{false, false}));
  EXPECT_EQ(signals.holds(), 2);
}

// A signal that comes while a node changes ends the run at the release, so the report lines kept
// for a file or a pipe are let out first: every change made on disk has its line.
TEST(OutboundSignals, ComingDuringAChangeLetTheKeptLinesOutFirst) {
  MemoryFileSystem fs;
  fs.add_file("outb/00fa0002.out", make_packet({"a\r"}));
  fs.add_file("outb/00fa0003.hut", make_packet({"b\r"}));
  FakeConsole console;
  // Output to a pipe is kept back instead of shown at once, which is the case where lines could be
  // lost.
  console.be_a_pipe();
  FakeSignals signals;
  // The signal comes as the second hold begins, so the first node is already done and its line may
  // still be waiting in the buffer.
  signals.on_hold([&] {
    if (signals.holds() == 2) signals.arrive();
  });
  std::vector<std::string> out_at_release;
  signals.on_release([&] {
    // The release after the first node has no signal waiting and isn't recorded. What is recorded
    // is the output at the point where a real signal would end the run, so both nodes' lines must
    // be in it.
    if (signals.waiting()) out_at_release.push_back(console.out());
  });
  const RunResult r = run_whole(fs, {"--outbound", "outb", "--zone", "2", "--no-pause", "--plain",
                                     "250/ALL", "/C"},
                                {.console = &console, .signals = &signals});
  ASSERT_EQ(out_at_release.size(), 1u);
  const std::string& seen = out_at_release[0];
  EXPECT_NE(seen.find("250/2"), std::string::npos) << seen;
  EXPECT_NE(seen.find("250/3"), std::string::npos) << seen;
  EXPECT_TRUE(r.out.starts_with(seen)) << r.out;
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// --busy-wait: a node another program is busy with is waited for, once a clock tick, boundedly;
// once its flag is gone the node is looked at afresh and changed.
TEST(OutboundBusyWait, TheFlagGoneMeanwhileOrTheWaitOver) {
  for (const bool goes : {true, false}) {
    SCOPED_TRACE(goes);
    MemoryFileSystem fs;
    fs.add_file("outb/00fa0002.out", make_packet({"a\r"}));
    fs.add_file("outb/00fa0002.bsy", "16800\n");
    FaultyFileSystem watched(fs);
    if (goes) {
      // The flag goes just before the fourth status call on it, so the run has seen the node busy
      // and begun to wait before its next look finds it free.
      watched.add(file_changes_before(FsCall::kStat, 4, "00fa0002.bsy",
                                      [&](const std::string&) { fs.remove("outb/00fa0002.bsy"); }));
    }
    FakeClock clock;
    const RunResult r = run_whole(watched, {"--outbound", "outb", "--zone", "2", "--no-pause",
                                            "--busy-wait", "5", "250/2", "/C"},
                                  {.clock = &clock});
    EXPECT_TRUE(r.err.starts_with(
        "novra: 2:250/2.0 is busy (00fa0002.bsy): waiting up to 5 seconds\n"))
        << r.err;
    if (goes) {
      // After the wait the node is handled like any other: it is changed, counted, and the run's
      // own flag is gone again.
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_TRUE(fs.exists("outb/00fa0002.cut"));
      EXPECT_FALSE(fs.exists("outb/00fa0002.bsy"));
    } else {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_NE(r.out.find("Skipping 2:250/2.0: 00fa0002.bsy says another program works"),
                std::string::npos);
      EXPECT_EQ(fs.file("outb/00fa0002.bsy"), "16800\n");
      // Adds up the pauses the run asked for. Five seconds at about 18.2 ticks a second is 91, so
      // a limit of 90 leaves room for rounding and still shows that the full time was waited.
      uint32_t waited = 0;
      for (const uint32_t ticks : r.pauses) waited += ticks;
      EXPECT_GE(waited, 90u);  // 5 seconds of clock ticks
    }
  }
}

// FTN masks select nodes of the outbound, and in its listing, as their ALL forms do.
TEST(OutboundMasks, EachMaskSelectsWhatItsAllFormSelects) {
  const Files pristine = nodes_of_two_zones();
  const struct {
    std::vector<std::string> mask;
    std::vector<std::string> all_form;
  } cases[] = {
      {{"2:250/*"}, {"2:250/ALL"}},   {{"250/*"}, {"250/ALL"}},   {{"250/2.*"}, {"250/2.ALL"}},
      {{"3:*/*.*"}, {"3:*/ALL"}},     {{"*:*/*.*"}, {"*/ALL"}},   {{"*:*/ALL"}, {"*/ALL"}},
      {{"251/9", "250/*"}, {"251/9", "250/ALL"}},
  };
  for (const auto& c : cases) {
    for (const bool listing : {false, true}) {
      SCOPED_TRACE(c.mask.back() + (listing ? " --list" : ""));
      const auto with = [&](const std::vector<std::string>& addresses) {
        MemoryFileSystem fs;
        for (const auto& [path, bytes] : pristine) fs.add_file(path, bytes);
        std::vector<std::string> a = args({});
        if (listing) a.push_back("--list");
        a.insert(a.end(), addresses.begin(), addresses.end());
        if (!listing) a.push_back("/H");
        FakeClock clock;
        RunResult r = run_whole(fs, a, {.clock = &clock});
        return std::make_pair(r, fs.files());
      };
      const auto [all, all_files] = with(c.all_form);
      const auto [masked, masked_files] = with(c.mask);
      EXPECT_EQ(masked.out, all.out);
      EXPECT_EQ(masked.err, all.err);
      EXPECT_EQ(masked.exit_code, all.exit_code);
      EXPECT_EQ(masked_files, all_files);
      EXPECT_NE(masked.out.find("2.0"), std::string::npos) << masked.out;
    }
  }
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// A flag or a claimed flag that reads as a stopped NOVRA's is another's input when it cannot be
// NOVRA's: whoever may write the outbound may write one. It is left alone as another program's
// flag is, with a line naming it, and none of its names is ever used.
class ForgedFlagTest : public OutboundTest {
 protected:
  const std::string kVictim = "root:x:0:0:root:/root:/bin/sh\n";
  const std::string kEvil = "evil::0:0::/:/bin/sh\n";

  // The node has its own packet to crash; victims wait outside the outbound, beside its nodes'
  // files and in a folder of it.
  void SetUp() override {
    fs.add_file(kOut, kP1);
    fs.add_file("victim", kVictim);
    fs.add_file("victim.pkt", kP1);
    fs.add_file("outb/victim", kVictim);
    fs.add_file("outb/sub/victim", kVictim);
    fs.add_file("outb/00fa0003.cut", kP2);
  }

  // Every file below the root as it was, but for those the case planted.
  void expect_untouched(const Files& planted) {
    Files expected = {{"victim", kVictim},     {"victim.pkt", kP1},
                      {"outb/victim", kVictim}, {"outb/sub/victim", kVictim},
                      {kOut, kP1},              {"outb/00fa0003.cut", kP2}};
    for (const auto& [path, bytes] : planted) expected[path] = bytes;
    EXPECT_EQ(fs.files(), expected);
  }

  std::string skipped(const std::string& flag) {
    return kHeader + "\r\n" +
           line("\aSkipping 2:250/2.0: " + flag + " says another program works with the node") +
           end_of_scan() + node_summary(0);
  }
};

TEST_F(ForgedFlagTest, AStepNamingFilesThatAreNotTheNodesOwnIsNeverTaken) {
  const std::string p1 = std::to_string(kP1.size());
  const std::string victim = std::to_string(kVictim.size());
  const struct {
    const char* what;
    std::string step;
    Files planted;  // beside the flag
  } cases[] = {
      {"a move up, which removed the victim", "move ../victim ../victim", {}},
      {"a flow merge up, which appended to it", "merge-flow 00fa0002.flo ../victim " + victim,
       {{"outb/00fa0002.flo.novra", kEvil}}},
      {"a packet merge up", "merge-packet 00fa0002.out ../victim.pkt " + p1,
       {{"outb/00fa0002.out.novra", kP2}}},
      {"absolute names", "move /victim /victim", {}},
      {"an absolute target", "merge-flow 00fa0002.flo /victim " + victim,
       {{"outb/00fa0002.flo.novra", kEvil}}},
      {"names with a folder part", "move sub/victim sub/victim", {}},
      {"another node's names", "move 00fa0003.cut 00fa0003.cut", {}},
      {"another node's target", "merge-packet 00fa0002.out 00fa0003.cut " + std::to_string(kP2.size()),
       {{"outb/00fa0002.out.novra", kP2}}},
      {"the node's own file twice", "move 00fa0002.out 00fa0002.out", {}},
  };
  for (const auto& c : cases) {
    for (const bool claimed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (claimed ? ", claimed" : ""));
      fs = MemoryFileSystem();
      SetUp();
      const std::string flag = claimed ? "00fa0002.bsy.78.claim" : "00fa0002.bsy";
      Files planted = c.planted;
      planted["outb/" + flag] = "77\nnovra " + c.step + "\n";
      for (const auto& [path, bytes] : planted) fs.add_file(path, bytes);
      const RunResult r = run({"250/2", "/C"});
      EXPECT_EQ(r.out, skipped(flag));
      EXPECT_EQ(r.err, "novra: 2:250/2.0: " + flag +
                           " is not taken over as a stopped run's flag: it names files that are "
                           "not the node's own\n"
                           "novra: 1 node was passed over\n");
      EXPECT_EQ(r.exit_code, 0);
      expect_untouched(planted);
    }
  }
}

// A flag NOVRA made is a regular file of its own user that no one else may write: one of
// another user, or one others may write, was made or changed by someone else.
TEST_F(ForgedFlagTest, AFlagOfAnotherUserOrThatOthersMayWriteIsLeftAlone) {
  const struct {
    const char* what;
    void (MemoryFileSystem::*mark)(const std::string&);
    const char* why;
  } cases[] = {
      {"another user's", &MemoryFileSystem::owned_by_another, "another user owns it"},
      {"others may write it", &MemoryFileSystem::writable_by_others,
       "users other than its owner may write it"},
  };
  for (const auto& c : cases) {
    for (const bool claimed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (claimed ? ", claimed" : ""));
      fs = MemoryFileSystem();
      SetUp();
      // A step that fits the node: taken, it would merge the hidden packet into the .cut.
      const std::string flag = claimed ? "00fa0002.bsy.78.claim" : "00fa0002.bsy";
      const Files planted = {{kCut, kP1}, {kOut + ".novra", kP2}, {"outb/" + flag, kDeadMergeFlag}};
      for (const auto& [path, bytes] : planted) fs.add_file(path, bytes);
      (fs.*c.mark)("outb/" + flag);
      const RunResult r = run({"250/2", "/C"});
      EXPECT_EQ(r.out, skipped(flag));
      EXPECT_EQ(r.err, "novra: 2:250/2.0: " + flag + " is not taken over as a stopped run's flag: " +
                           c.why + "\nnovra: 1 node was passed over\n");
      expect_untouched(planted);
    }
  }
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// binkd makes a .csy while it calls a node, and any program may make a flag after NOVRA listed
// the outbound: once NOVRA's own flag is there, the node's other flags are looked for again
// (binkd's in lower case, a DOS-born program's in upper case), and one found leaves the node as
// it was, NOVRA's flag gone.
TEST_F(OutboundTest, AFlagMadeAfterTheListingIsFoundOnceTheOwnFlagIsThere) {
  for (const char* late : {"outb/00fa0002.csy", "outb/00FA0002.BSY", "outb/00FA0002.CSY"}) {
    SCOPED_TRACE(late);
    fs = MemoryFileSystem();
    fs.add_file(kOut, kP1);
    FaultyFileSystem watched(fs);
    // Made just before NOVRA's flag gets its name: too late for the listing.
    watched.add(file_changes_before(FsCall::kLink, 1, "",
                                    [&](const std::string&) { fs.add_file(late, "16800\n"); }));
    FakeClock clock;
    const RunResult r = run_whole(watched, args({"250/2", "/C"}), {.clock = &clock});
    EXPECT_EQ(r.out, kHeader + "\r\n" +
                         line("\aSkipping 2:250/2.0: " + std::string(late).substr(5) +
                              " says another program works with the node") +
                         end_of_scan() + node_summary(0));
    EXPECT_EQ(r.err, "novra: 1 node was passed over\n");
    EXPECT_EQ(r.exit_code, 0);
    expect_files({{kOut, kP1}, {late, "16800\n"}});
  }
}

// A stopped run's flag taken over, then a call begins: the flag stays as the stopped run left it,
// with its step, for a run after the call to finish.
TEST_F(OutboundTest, ACallBegunWhileADeadRunsFlagIsTakenOverLeavesTheFlagWithItsStep) {
  fs.add_file(kCut, kP1);
  fs.add_file(kOut + ".novra", kP2);
  fs.add_file(kBsy, kDeadMergeFlag);
  FaultyFileSystem watched(fs);
  watched.add(file_changes_before(FsCall::kLockFirstByte, 1, "", [&](const std::string&) {
    fs.add_file("outb/00fa0002.csy", "16800\n");
  }));
  FakeClock clock;
  const RunResult r = run_whole(watched, args({"250/2", "/C"}), {.clock = &clock});
  EXPECT_NE(r.out.find("Skipping 2:250/2.0: 00fa0002.csy says another program works with the node"),
            std::string::npos)
      << r.out;
  expect_files({{kCut, kP1}, {kOut + ".novra", kP2}, {kBsy, kDeadMergeFlag},
                {"outb/00fa0002.csy", "16800\n"}});
  // Once the call is over, the next run finishes the step.
  fs.remove("outb/00fa0002.csy");
  EXPECT_EQ(run({"250/2", "/C"}).err, "");
  expect_files({{kCut, kP1.substr(0, kP1.size() - 2) + kP2.substr(58)}});
}

// With --busy-wait a flag made late is waited for as one the listing found.
TEST(OutboundBusyWait, AFlagMadeAfterTheListingIsWaitedFor) {
  MemoryFileSystem fs;
  fs.add_file("outb/00fa0002.out", make_packet({"a\r"}));
  FaultyFileSystem watched(fs);
  watched.add(file_changes_before(FsCall::kLink, 1, "", [&](const std::string&) {
    fs.add_file("outb/00fa0002.csy", "16800\n");
  }));
  watched.add(file_changes_before(FsCall::kStat, 3, "00fa0002.csy",
                                  [&](const std::string&) { fs.remove("outb/00fa0002.csy"); }));
  FakeClock clock;
  const RunResult r = run_whole(watched, {"--outbound", "outb", "--zone", "2", "--no-pause",
                                          "--busy-wait", "5", "250/2", "/C"},
                                {.clock = &clock});
  EXPECT_EQ(r.err, "novra: 2:250/2.0 is busy (00fa0002.csy): waiting up to 5 seconds\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(fs.files(), (std::map<std::string, std::string>{
                            {"outb/00fa0002.cut", make_packet({"a\r"})}}));
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// A sparse file costs its maker nothing, whatever size it says: a packet or flow file NOVRA
// would have to read past 64 MiB leaves its node as it is with a line, and the run goes on with
// the other nodes.
TEST_F(OutboundTest, AFileTooLargeToReadLeavesItsNodeAndTheRunGoesOn) {
  constexpr int64_t k64GiB = int64_t{64} << 30;
  const struct {
    const char* what;
    Files node;          // 250/2's readable files
    const char* sparse;  // and the huge one
  } cases[] = {
      {"a flow file to move", {}, "outb/00fa0002.flo"},
      {"a flow file to merge", {{kClo, "/f/a\n"}}, "outb/00fa0002.flo"},
      {"the flow file merged into", {{kFlo, "/f/a\n"}}, "outb/00fa0002.clo"},
      {"a packet to merge", {{kCut, kP1}}, "outb/00fa0002.out"},
      {"the packet merged into", {{kOut, kP1}}, "outb/00fa0002.cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs = MemoryFileSystem();
    for (const auto& [path, bytes] : c.node) fs.add_file(path, bytes);
    fs.add_sparse(c.sparse, "/f/b\n", k64GiB);
    fs.add_file("outb/00fa0003.out", kP1);
    const RunResult r = run({"250/ALL", "/C"});
    EXPECT_EQ(r.out, kHeader + "\r\n" +
                         line("\aSkipping 2:250/2.0: " + std::string(c.sparse).substr(5) +
                              " is too large (over 64 MiB): left as it is") +
                         line("CRASHing 2:250/3.0 (normal to crash): 1 packet, " +
                              std::to_string(kP1.size()) + " bytes, 0 listed files") +
                         end_of_scan() + node_summary(1));
    EXPECT_EQ(r.err, "novra: 1 node was passed over\n");
    EXPECT_EQ(r.exit_code, 1);
    Files after = c.node;
    after[c.sparse] = "/f/b\n";
    after["outb/00fa0003.cut"] = kP1;
    expect_files(after);
  }
}

// Whoever may write the outbound may make a flag of any size that reads as a dead NOVRA's (a
// sparse one costs its maker nothing): it is never read past the bound of a flag's read (a few
// KiB: NOVRA's own are 256 bytes), no step of it is taken, and the node is left with the flag
// as it is.
TEST_F(OutboundTest, AFlagTooLargeToReadIsNeverTakenOver) {
  constexpr int64_t k64GiB = int64_t{64} << 30;
  for (const int64_t size : {k64GiB, int64_t{8192}}) {
    for (const char* flag : {"outb/00fa0002.bsy", "outb/00fa0002.csy"}) {
      SCOPED_TRACE(std::string(flag) + ", " + std::to_string(size) + " bytes");
      fs = MemoryFileSystem();
      fs.add_file(kOut, kP2);
      fs.add_file(kCut, kP1);
      fs.add_sparse(flag, kDeadMergeFlag, size);
      const RunResult r = run({"250/2", "/C"});
      EXPECT_EQ(r.out, kHeader + "\r\n" +
                           line("\aSkipping 2:250/2.0: " + std::string(flag).substr(5) +
                                " says another program works with the node") +
                           end_of_scan() + node_summary(0));
      EXPECT_EQ(r.err, "novra: 1 node was passed over\n");
      expect_files({{kOut, kP2}, {kCut, kP1}, {flag, kDeadMergeFlag}});
    }
  }
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// Files are read a piece at a time: a packet and a flow file of several pieces merge whole.
TEST_F(OutboundTest, FilesOfManyPiecesMergeWhole) {
  const std::string big = make_packet({std::string(3 << 20, 'x') + "\r", "last\r"});
  std::string lines;
  for (int i = 0; lines.size() < (std::size_t{5} << 19); ++i) lines += "/f/" + std::to_string(i) + "\n";
  fs.add_file(kOut, big);
  fs.add_file(kCut, kP1);
  fs.add_file(kFlo, lines);
  fs.add_file(kClo, "/f/first\n");
  const RunResult r = run({"250/2", "/C"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(r.err, "");
  expect_files({{kCut, kP1.substr(0, kP1.size() - 2) + big.substr(58)}, {kClo, "/f/first\n" + lines}});
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// An outbound on a read-only file system: the DOS program's report of a write-protected medium
// ends the run at the first node to change, as for the netmail folder, and the diagnostic says
// which outbound and which of its files; nothing is written.
TEST_F(OutboundTest, AReadOnlyOutboundEndsWithTheReportNamingTheOutboundAndItsFile) {
  fs.add_file(kOut, kP1);
  fs.add_file("outb/00fa0003.out", kP1);
  FaultyFileSystem read_only(fs);
  for (const FsCall call : {FsCall::kCreate, FsCall::kLink, FsCall::kRename, FsCall::kRemove,
                            FsCall::kTruncate, FsCall::kWrite}) {
    read_only.add(fails(call, SysErr::kReadOnlyFs));
  }
  read_only.add(every_open_for_writing_fails(SysErr::kReadOnlyFs));
  const auto before = fs.files();
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(for_scripts);
    std::vector<std::string> a = args({"250/ALL", "/C"});
    if (for_scripts) a.insert(a.begin(), "--exit-status");
    FakeClock clock;
    const RunResult r = run_whole(read_only, a, {.clock = &clock});
    EXPECT_EQ(r.out, kHeader + error_report("70", "2"));
    EXPECT_EQ(r.err,
              "novra: error 70: the outbound \"outb\" is on a read-only file system, so "
              "outb/00fa0002.bsy could not be written; no node after the last report line was "
              "changed; mount it read-write (--dry-run shows what would change)\n");
    EXPECT_EQ(r.exit_code, for_scripts ? 74 : 0);
    EXPECT_EQ(fs.files(), before);
    EXPECT_EQ(read_only.open_handles(), 0);
  }
}

// A failing disk in the outbound: the report's diagnostic names the outbound and the file.
TEST_F(OutboundTest, ADiskErrorInTheOutboundNamesTheOutboundAndItsFile) {
  const struct {
    Fault fault;
    const char* number;
    const char* err;
  } cases[] = {
      {first_fails(FsCall::kRead, SysErr::kIo, "00fa0002.flo"), "57",
       "error 57: the disk failed (I/O error) while the outbound \"outb\" was read, at "
       "outb/00fa0002.flo; no node after the last report line was changed; check the disk "
       "(dmesg), then run again"},
      {first_fails(FsCall::kOpenFolder, SysErr::kIo, "outb"), "57",
       "error 57: the disk failed (I/O error) while the outbound \"outb\" was read, at outb; no "
       "node after the last report line was changed; check the disk (dmesg), then run again"},
      {first_fails(FsCall::kRename, SysErr::kIo, "00fa0002.flo"), "25",
       "error 25: the disk failed (I/O error) while the outbound \"outb\" was written, at "
       "outb/00fa0002.flo; no node after the last report line was changed, and the next run "
       "completes a change that was under way; check the disk (dmesg), then run again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    fs = MemoryFileSystem();
    fs.add_file(kFlo, "/f/a\n");
    FaultyFileSystem failing(fs);
    failing.add(c.fault);
    FakeClock clock;
    const RunResult r = run_whole(failing, args({"250/2", "/C"}), {.clock = &clock});
    EXPECT_EQ(r.out, kHeader + error_report(c.number, "2"));
    EXPECT_EQ(r.err, "novra: " + std::string(c.err) + "\n");
  }
}

}  // namespace
}  // namespace novra
