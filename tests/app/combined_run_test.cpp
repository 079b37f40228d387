// Whole runs that change a netmail store's messages and then the outbound's packed mail in one
// run: what is said once and what for each store, the exit status of every way the two scans
// can end, the sum of the counts as the DOS exit code, the dry run against the real run, and the
// options that go together. Exact console bytes, exit codes and files after the run.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "jam/format.h"
#include "support/faulty_file_system.h"
#include "support/jam_base.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;
using Files = std::map<std::string, std::string>;

const std::string kM17 = "nm/17.MSG";
const std::string kOut = "outb/00fa0002.out";
const std::string kCut = "outb/00fa0002.cut";
const std::string kPacket = make_packet({"one\r"});
const std::string kMessage = make_message({.net = 250, .node = 2});
const std::string kCrashed = with_attributes(kMessage, 0x0102);  // Local and Crash

const std::string kHeader = combined_header_lines("nm\\");
const std::string kMessageCrashed =
    progress("17") + line("CRASHing #17 to 250/2.0") + end_of_scan();
const std::string kNodeCrashed =
    scanning_next("outb") +
    line("CRASHing 2:250/2.0 (normal to crash): 1 packet, " + std::to_string(kPacket.size()) +
         " bytes, 0 listed files") +
    end_of_scan();

// A message to 250/2 in the folder nm and a packet to it in the outbound outb of zone 2.
MemoryFileSystem node_with_mail() {
  MemoryFileSystem fs;
  fs.add_file(kM17, kMessage);
  fs.add_file(kOut, kPacket);
  return fs;
}

const std::vector<std::string> kStores = {"--netmail", "nm", "--outbound", "outb", "--zone", "2"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Every way the two scans can end, with and without --exit-status. The messages' store is
// scanned first; a scan that does not complete (a lock not had, a switch conflict) ends the run
// there and leaves the outbound as it is, so that what the tosser packs next and what is packed
// never disagree; a store missing, a message or a node passed over is that store's alone, and
// the other is scanned. The DOS exit code is the sum of both counts.
TEST(CombinedRun, EveryWayTheTwoScansEnd) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> change;  // the node's mail made otherwise
    std::vector<std::string> args;                  // the stores and the DOS command line
    std::string out;
    std::string err;
    int code;              // without --exit-status
    int code_for_scripts;  // with it
    bool message_changed;
    bool node_changed;
  } cases[] = {
      {"both changed", [](MemoryFileSystem&) {}, with(kStores, {"250/2", "/C"}),
       kHeader + kMessageCrashed + kNodeCrashed + combined_summary(1, 1), "", 2, 0, true, true},
      {"a node busy", [](MemoryFileSystem& fs) { fs.add_file("outb/00fa0002.bsy", "16800\n"); },
       with(kStores, {"250/2", "/C"}),
       kHeader + kMessageCrashed + scanning_next("outb") + "\r\n" +
           line("\aSkipping 2:250/2.0: 00fa0002.bsy says another program works with the node") +
           end_of_scan() + combined_summary(1, 0),
       "novra: 1 node was passed over\n", 1, 1, true, false},
      {"a message passed over",
       [](MemoryFileSystem& fs) { fs.add_file("nm/18.MSG", kMessage.substr(0, 100)); },
       with(kStores, {"250/2", "/C"}),
       // A terminal is shown one progress text a clock tick, and the clock stands still.
       kHeader + progress("17") + line("CRASHing #17 to 250/2.0") +
           skipping("18", " header incomplete") + end_of_scan() + kNodeCrashed +
           combined_summary(1, 1),
       "novra: 1 message was passed over\n", 2, 1, true, true},
      {"the folder's lock not had in time", [](MemoryFileSystem& fs) { fs.hold_lock("nm"); },
       with(kStores, {"--lock-wait", "0", "250/2", "/C"}), kHeader,
       "novra: netmail folder \"nm\" was not free within 0 seconds: another NOVRA run is "
       "scanning it; nothing was changed\n",
       75, 75, false, false},
      {"the netmail folder missing", [](MemoryFileSystem& fs) { (void)fs.remove(kM17); },
       with({"--netmail", "none", "--outbound", "outb", "--zone", "2"}, {"250/2", "/C"}),
       combined_header_lines("none\\") + kNoFiles + kNodeCrashed + combined_summary(0, 1),
       "novra: netmail folder \"none\" does not exist: no message is found\n", 1, 78, false,
       true},
      {"the outbound missing", [](MemoryFileSystem& fs) { (void)fs.remove(kOut); },
       with({"--netmail", "nm", "--outbound", "none", "--zone", "2"}, {"250/2", "/C"}),
       kHeader + kMessageCrashed + scanning_next("none") + kNoFiles + combined_summary(1, 0),
       "novra: outbound folder \"none\" does not exist: no node is found\n", 1, 78, true, false},
      {"a switch conflict", [](MemoryFileSystem&) {}, with(kStores, {"250/2", "/C/H"}),
       kHeader + progress("17") + line("Switch conflict"),
       "novra: switch conflict: /C and /H cannot go together, so the run stopped at the first "
       "message and changed nothing: give /C or /H alone, or /XC, /XH or /XC/XH alone\n",
       0, 64, false, false},
      // Nothing to scan: the usage screen after the first store's "Scanning" line, and both
      // counts.
      {"the usage screen", [](MemoryFileSystem&) {}, with(kStores, {"20", "/C"}),
       "Command line error\r\n" + kHeader + usage_screen() + combined_summary(0, 0),
       "novra: command line error: 20 has no net before it, so it and everything after it were "
       "dropped and nothing was scanned: write the first address as NET/NODE\n",
       0, 64, false, false},
      {"binkd's configuration unusable", [](MemoryFileSystem&) {},
       {"--netmail", "nm", "--binkd-config", "none.cfg", "250/2", "/C"}, "",
       "novra: cannot use none.cfg as binkd's configuration: it cannot be read\n", 78, 78, false,
       false},
  };
  for (const auto& c : cases) {
    for (const bool for_scripts : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (for_scripts ? " --exit-status" : ""));
      MemoryFileSystem fs = node_with_mail();
      c.change(fs);
      const Files before = fs.files();
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), "--no-pause");
      if (for_scripts) args.insert(args.begin(), "--exit-status");
      const RunResult r = run_whole(fs, args);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.exit_code, for_scripts ? c.code_for_scripts : c.code);
      EXPECT_EQ(fs.open_handles(), 0);
      EXPECT_EQ(fs.open_folders(), 0);
      Files expected = before;
      if (c.message_changed) expected[kM17] = kCrashed;
      if (c.node_changed) {
        expected.erase(kOut);
        expected[kCut] = kPacket;
      }
      EXPECT_EQ(fs.files(), expected);
    }
  }
}

// A failing disk in the messages' scan ends the run with the error report, as in a run of one
// store: the outbound is not scanned.
TEST(CombinedRun, AnErrorReportInTheMessagesEndsTheRunBeforeTheOutbound) {
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(for_scripts);
    MemoryFileSystem fs = node_with_mail();
    const Files before = fs.files();
    FaultyFileSystem faulty(fs);
    faulty.add(first_fails(FsCall::kWrite, SysErr::kIo, "17.MSG"));
    std::vector<std::string> args = with(kStores, {"--no-pause", "250/2", "/C"});
    if (for_scripts) args.insert(args.begin(), "--exit-status");
    const RunResult r = run_whole(faulty, args);
    EXPECT_EQ(r.out, kHeader + progress("17") + error_report("25", "1090"));
    EXPECT_EQ(r.exit_code, for_scripts ? 74 : 0);
    EXPECT_EQ(fs.files(), before);
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

// A JAM base and the outbound: the base's title line, its lines, then the outbound's. A base
// whose lock is not had leaves the outbound as it is; a ModCounter that cannot be written is a
// write error for a script, whatever the outbound's scan did after it.
TEST(CombinedRun, AJamBaseAndTheOutbound) {
  JamMessageFields m;
  m.destination = "2:250/2";
  m.attribute = jam::kAttrLocal | jam::kAttrTypeNet;
  JamBaseFields fields;
  fields.messages = {m};
  const JamBase base = build_jam_base(fields);
  const std::vector<std::string> args = {"--no-pause", "--jam",  "base", "--binkd-config",
                                         "binkd.cfg",  "250/2", "/C"};
  const auto node = [&] {
    MemoryFileSystem fs;
    add_jam_base(fs, "base", base);
    fs.add_file("binkd.cfg", "domain fidonet outb 2\n");
    fs.add_file(kOut, kPacket);
    return fs;
  };
  const std::string header = combined_header_lines("base", true);
  const std::string base_crashed =
      progress("1") + line("CRASHing #1 to 2:250/2.0") + end_of_scan();
  const Files crashed_base = changed_base_files(
      base, "base", {{1, jam::kAttrLocal | jam::kAttrTypeNet | jam::kAttrCrash}}, {});
  {
    SCOPED_TRACE("both changed");
    MemoryFileSystem fs = node();
    const RunResult r = run_whole(fs, args);
    EXPECT_EQ(r.out, header + base_crashed + kNodeCrashed + combined_summary(1, 1));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(fs.file("base.jhr"), crashed_base.at("base.jhr"));
    EXPECT_EQ(fs.file(kCut), kPacket);
  }
  {
    SCOPED_TRACE("the base's lock held by a tosser");
    MemoryFileSystem fs = node();
    fs.hold_first_byte("base.jhr");
    const Files before = fs.files();
    const RunResult r = run_whole(fs, with({"--lock-wait", "0"}, args));
    EXPECT_EQ(r.out, header + progress("1") + end_of_scan().substr(0, 46));
    EXPECT_EQ(r.err, "novra: could not lock base.jhr within 0 seconds: another program holds it\n");
    EXPECT_EQ(r.exit_code, 75);
    EXPECT_EQ(fs.files(), before);
  }
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(std::string("the ModCounter not written") + (for_scripts ? " --exit-status" : ""));
    MemoryFileSystem fs = node();
    FaultyFileSystem faulty(fs);
    Fault fault = first_fails(FsCall::kWrite, SysErr::kNoSpace, "base.jhr");
    fault.nth = 2;  // the Attribute word goes first, ModCounter last
    faulty.add(fault);
    const RunResult r =
        run_whole(faulty, for_scripts ? with({"--exit-status"}, args) : args);
    EXPECT_EQ(r.out, header + base_crashed + kNodeCrashed + combined_summary(1, 1));
    EXPECT_EQ(r.exit_code, for_scripts ? 74 : 2);
    EXPECT_EQ(fs.file(kCut), kPacket);
  }
}

// Without --exit-status the exit code is the count of messages and nodes changed together, at
// most 255.
// A stored message has no domain field: beside binkd's outbound its network is the domain whose
// main zone is its zone (its INTL line's, else the outbound's); a zone that is no domain's main
// zone leaves it unknown, said once. A JAM DADDRESS with a domain keeps its own.
TEST(CombinedRun, AMessagesNetworkIsTheDomainOfItsZoneInBinkdsConfiguration) {
  const std::string said =
      "novra: #2 has no domain, so its network cannot be told: addresses with a domain select "
      "such messages on zone, net, node and point alone (binkd's configuration, with "
      "--binkd-config FILE, tells the network of a message to a domain's main zone)\n";
  const struct {
    const char* address;
    std::vector<int> changed;
    bool said;
  } cases[] = {
      {"250/10@fido", {1, 2, 3}, true},  // an alias of fidonet
      {"*@FIDONET", {1, 2, 3}, true},
      {"250/10@fsxnet", {2}, true},
      {"2:250/10@fsxnet", {}, false},
      {"250/10", {1, 2, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    MemoryFileSystem fs;
    fs.add_file("binkd.cfg", "domain fidonet outb 2\ndomain fido alias-for fidonet\n");
    fs.add_folder("outb");
    fs.add_file("nm/1.MSG", make_message({.text = "\x01INTL 2:250/10 2:250/1\rHi\r"}));
    fs.add_file("nm/2.MSG", make_message({.text = "\x01INTL 3:250/10 2:250/1\rHi\r"}));
    fs.add_file("nm/3.MSG", make_message({}));  // no INTL: the outbound's zone 2
    const RunResult r = run_whole(fs, {"--no-pause", "-q", "--netmail", "nm", "--binkd-config",
                                       "binkd.cfg", c.address, "/C"});
    std::string lines;
    for (const int n : c.changed) {
      lines += "CRASHing #" + std::to_string(n) + " to 250/10.0\r\n";
      const std::string path = "nm/" + std::to_string(n) + ".MSG";
      EXPECT_EQ(attribute_of(fs.file(path)), 0x0102) << path;
    }
    EXPECT_EQ(r.out, lines + combined_summary(static_cast<int>(c.changed.size()), 0));
    EXPECT_EQ(r.err, c.said ? said : "");
  }

  JamBaseFields fields;
  for (const char* to : {"2:250/10", "2:250/10@fsxnet", "3:250/10"}) {
    JamMessageFields m;
    m.destination = to;
    m.attribute = jam::kAttrLocal | jam::kAttrTypeNet;
    fields.messages.push_back(m);
  }
  MemoryFileSystem fs;
  fs.add_file("binkd.cfg", "domain fidonet outb 2\n");
  fs.add_folder("outb");
  add_jam_base(fs, "base", build_jam_base(fields));
  const RunResult r = run_whole(fs, {"--no-pause", "-q", "--jam", "base", "--binkd-config",
                                     "binkd.cfg", "250/10@FSXNET", "/C"});
  EXPECT_EQ(r.out, "CRASHing #2 to 2:250/10.0@fsxnet\r\nCRASHing #3 to 3:250/10.0\r\n" +
                       combined_summary(2, 0));
  EXPECT_EQ(r.err,
            "novra: #3 has no domain, so its network cannot be told: addresses with a domain "
            "select such messages on zone, net, node and point alone (binkd's configuration, "
            "with --binkd-config FILE, tells the network of a message to a domain's main zone)\n");
}

TEST(CombinedRun, TheDosExitCodeIsTheSumOfBothCountsAtMost255) {
  for (const int messages : {200, 250}) {
    SCOPED_TRACE(messages);
    MemoryFileSystem fs;
    for (int i = 1; i <= messages; ++i) fs.add_file("nm/" + std::to_string(i) + ".MSG", kMessage);
    for (int node = 2; node <= 7; ++node) {
      fs.add_file("outb/00fa000" + std::to_string(node) + ".out", kPacket);
    }
    const RunResult r = run_whole(fs, with(kStores, {"--no-pause", "--quiet", "250/ALL", "/H"}));
    EXPECT_TRUE(r.out.ends_with(combined_summary(messages, 6))) << r.out.substr(r.out.size() - 100);
    EXPECT_EQ(r.exit_code, messages == 200 ? 206 : 255);
  }
}

// A dry run says what the real run does, store by store: the same lines with their marks, both
// counts marked, the same status; and it writes nothing.
TEST(CombinedRun, TheDryRunSaysWhatTheRealRunDoes) {
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(for_scripts);
    MemoryFileSystem fs = node_with_mail();
    fs.add_file("outb/00fa0002.bsy", "16800\n");  // a node passed over: status 1 for a script
    fs.add_file("outb/00fa0003.out", kPacket);
    const Files before = fs.files();
    std::vector<std::string> args = with(kStores, {"--no-pause", "250/ALL", "/H"});
    if (for_scripts) args.insert(args.begin(), "--exit-status");
    const RunResult dry = run_whole(fs, with({"--dry-run"}, args));
    EXPECT_EQ(fs.files(), before);
    EXPECT_TRUE(fs.writes().empty());
    const std::string node3 = " HOLDing 2:250/3.0 (normal to hold): 1 packet, " +
                              std::to_string(kPacket.size()) + " bytes, 0 listed files";
    const std::string busy = "\r\n" + line("\aSkipping 2:250/2.0: 00fa0002.bsy says another "
                                           "program works with the node");
    EXPECT_EQ(dry.out, kHeader + progress("17") + line(" HOLDing #17 for 250/2.0 (dry run)") +
                           end_of_scan() + scanning_next("outb") + busy +
                           line(node3 + " (dry run)") + end_of_scan() +
                           combined_summary(1, 1, true));
    const RunResult real = run_whole(fs, args);
    EXPECT_EQ(real.out, kHeader + progress("17") + line(" HOLDing #17 for 250/2.0") +
                            end_of_scan() + scanning_next("outb") + busy + line(node3) +
                            end_of_scan() + combined_summary(1, 1));
    EXPECT_EQ(dry.err, real.err);
    EXPECT_EQ(dry.exit_code, real.exit_code);
    EXPECT_EQ(real.exit_code, for_scripts ? 1 : 2);
  }
}

// A netmail store (--netmail DIR or --jam BASE) goes with an outbound (--outbound DIR or
// --binkd-config FILE), and so does --list with both (the side-by-side listing:
// combined_list_test.cpp); --config does not. With binkd's configuration the node's own zone is
// its domain's, for messages that name none.
TEST(CombinedRun, TheOptionsThatGoTogether) {
  {
    MemoryFileSystem fs = node_with_mail();
    const RunResult r = run_whole(fs, with(kStores, {"--list", "--plain"}));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("#address\tmessages\t")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
  }
  for (const bool with_outbound : {false, true}) {
    SCOPED_TRACE(with_outbound);
    MemoryFileSystem fs = node_with_mail();
    fs.add_file("binkd.cfg", "domain fidonet outb 2\n");
    std::vector<std::string> args = {"--no-pause", "--netmail", "nm", "2:250/2", "/C"};
    if (with_outbound) args.insert(args.begin(), {"--binkd-config", "binkd.cfg"});
    const RunResult r = run_whole(fs, args);
    if (with_outbound) {
      EXPECT_EQ(r.out, kHeader + progress("17") + line("CRASHing #17 to 2:250/2.0") +
                           end_of_scan() + kNodeCrashed + combined_summary(1, 1));
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, header_lines("nm\\") + progress("17") + end_of_scan() + summary(0));
      EXPECT_EQ(r.err,
                "novra: #17 has no INTL line, so its zone is unknown: zoned addresses do not "
                "match such messages (give the node's own zone with --zone N)\n");
    }
  }
}

}  // namespace
}  // namespace novra
