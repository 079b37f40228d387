// Each action on each store, from one table: what /C, /H, /XC, /XH and both strips do to a
// stored message (a *.MSG file in a real folder, a message of a JAM base in memory) and to a
// node of the outbound (in memory), with the exact console bytes, exit code and file bytes after
// the run. A row holds one action's case for every store that has it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jam/format.h"
#include "support/jam_base.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/native_platform.h"
#include "support/packets.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

constexpr uint32_t kJamOutgoing = jam::kAttrLocal | jam::kAttrPrivate | jam::kAttrTypeNet;
constexpr uint32_t kJamCrash = jam::kAttrCrash;
constexpr uint32_t kJamHold = jam::kAttrHold;

// A message's attribute before and after, and its report line.
struct MessageCase {
  uint32_t before;
  uint32_t after;
  const char* line;
};

// A node's files by extension before (a packet holds one message, its flavour's word; a flow
// file one line), and after: a packet's message texts in order, a flow file's lines. No line:
// nothing changes and nothing is counted.
struct NodeCase {
  std::vector<std::string> before;
  std::map<std::string, std::vector<std::string>> after;
  const char* line;
};

struct ActionRow {
  const char* name;
  const char* switches;
  std::optional<MessageCase> folder;  // 17.MSG to 250/10: FTS-0001 attribute words
  std::optional<MessageCase> jam;     // #1 to 2:250/2, besides LOCAL, PRIVATE and TYPENET
  std::optional<NodeCase> outbound;   // 2:250/2
};

// A node with mail of every flavour: normal, crash and hold packets, the direct and immediate
// ones no action touches, and a crash flow file.
const std::vector<std::string> kEveryFlavour = {"out", "cut", "hut", "dut", "iut", "clo"};

const ActionRow kRows[] = {
    {"Hold", "/H",
     MessageCase{0x0202, 0x0200, " HOLDing #17 for 250/10.0"},
     MessageCase{kJamCrash | kJamHold, kJamHold, " HOLDing #1 for 2:250/2.0"},
     NodeCase{kEveryFlavour,
              {{"hut", {"hold\r", "normal\r", "crash\r"}},
               {"dut", {"direct\r"}},
               {"iut", {"immediate\r"}},
               {"hlo", {"/f/crash"}}},
              " HOLDing 2:250/2.0 (normal, crash to hold): 2 packets, 251 bytes, 1 listed file"}},
    {"Crash", "/C",
     MessageCase{0x0202, 0x0002, "CRASHing #17 to 250/10.0"},
     MessageCase{kJamCrash | kJamHold, kJamCrash, "CRASHing #1 to 2:250/2.0"},
     NodeCase{kEveryFlavour,
              {{"cut", {"crash\r", "normal\r", "hold\r"}},
               {"dut", {"direct\r"}},
               {"iut", {"immediate\r"}},
               {"clo", {"/f/crash"}}},
              "CRASHing 2:250/2.0 (normal, hold to crash): 2 packets, 250 bytes, 0 listed files"}},
    {"StripBoth", "/XC/XH",
     MessageCase{0x0202, 0x0000, "Hold & Crash bits stripped from #17 for 250/10.0"},
     MessageCase{kJamCrash | kJamHold, 0, "Hold & Crash bits stripped from #1 for 2:250/2.0"},
     NodeCase{kEveryFlavour,
              {{"out", {"normal\r", "crash\r", "hold\r"}},
               {"dut", {"direct\r"}},
               {"iut", {"immediate\r"}},
               {"flo", {"/f/crash"}}},
              "Hold & Crash stripped from 2:250/2.0 (crash, hold to normal): 2 packets, 249 bytes, "
              "1 listed file"}},
    {"StripCrash", "/XC",
     MessageCase{0x0202, 0x0200, "Crash bit stripped from #17 for 250/10.0"},
     MessageCase{kJamCrash | kJamHold, kJamHold, "Crash bit stripped from #1 for 2:250/2.0"},
     NodeCase{kEveryFlavour,
              {{"out", {"normal\r", "crash\r"}},
               {"hut", {"hold\r"}},
               {"dut", {"direct\r"}},
               {"iut", {"immediate\r"}},
               {"flo", {"/f/crash"}}},
              "Crash stripped from 2:250/2.0 (crash to normal): 1 packet, 125 bytes, "
              "1 listed file"}},
    {"StripHold", "/XH",
     MessageCase{0x0202, 0x0002, "Hold bit stripped from #17 for 250/10.0"},
     MessageCase{kJamCrash | kJamHold, kJamCrash, "Hold bit stripped from #1 for 2:250/2.0"},
     NodeCase{kEveryFlavour,
              {{"out", {"normal\r", "hold\r"}},
               {"cut", {"crash\r"}},
               {"dut", {"direct\r"}},
               {"iut", {"immediate\r"}},
               {"clo", {"/f/crash"}}},
              "Hold stripped from 2:250/2.0 (hold to normal): 1 packet, 124 bytes, "
              "0 listed files"}},
    // The other bits of the word stay as they are.
    {"CrashKeepsTheOtherBits", "/C", MessageCase{0x0181, 0x0183, "CRASHing #17 to 250/10.0"},
     std::nullopt, std::nullopt},
    // A message already as asked is rewritten and counted all the same, as the DOS program did;
    // a node already as asked has nothing to move and is not counted.
    {"CrashWhatIsCrashAlready", "/C",
     MessageCase{0x0002, 0x0002, "CRASHing #17 to 250/10.0"},
     MessageCase{kJamCrash, kJamCrash, "CRASHing #1 to 2:250/2.0"},
     NodeCase{{"cut", "clo"}, {{"cut", {"crash\r"}}, {"clo", {"/f/crash"}}}, nullptr}},
    // Under /F only file attaches change: in the outbound, flow files.
    {"CrashFileAttachesOnly", "/C/F",
     MessageCase{0x0110, 0x0112, "CRASHing #17 to 250/10.0"},
     MessageCase{jam::kAttrFileAttach, jam::kAttrFileAttach | kJamCrash,
                 "CRASHing #1 to 2:250/2.0"},
     NodeCase{{"out", "flo"},
              {{"out", {"normal\r"}}, {"clo", {"/f/normal"}}},
              "CRASHing 2:250/2.0 (normal to crash): 0 packets, 0 bytes, 1 listed file"}},
};

enum class Store { kFolder, kJam, kOutbound };

struct Param {
  Store store;
  const ActionRow* row;
};

std::vector<Param> every_case() {
  std::vector<Param> all;
  for (const ActionRow& row : kRows) {
    if (row.folder) all.push_back({Store::kFolder, &row});
    if (row.jam) all.push_back({Store::kJam, &row});
    if (row.outbound) all.push_back({Store::kOutbound, &row});
  }
  return all;
}

std::string case_name(const ::testing::TestParamInfo<Param>& info) {
  const char* store = info.param.store == Store::kFolder ? "Folder"
                      : info.param.store == Store::kJam  ? "Jam"
                                                         : "Outbound";
  return std::string(store) + info.param.row->name;
}

// The file attach notice a run under /F prints before its first report line.
std::string notice_of(const ActionRow& row) {
  return std::string(row.switches).find("/F") != std::string::npos
             ? "\r\nProcessing file attach messages only\r\n\r\n"
             : "";
}

std::string flavour_word(const std::string& extension) {
  switch (extension[0]) {
    case 'o': case 'f': return "normal";
    case 'c': return "crash";
    case 'h': return "hold";
    case 'd': return "direct";
    default: return "immediate";
  }
}

bool is_flow(const std::string& extension) { return extension.ends_with("lo"); }

class EachAction : public ::testing::TestWithParam<Param> {};

TEST_P(EachAction, SetsAndClearsCrashAndHoldAsTheTableSays) {
  const ActionRow& row = *GetParam().row;
  switch (GetParam().store) {
    case Store::kFolder: {
      const MessageCase& c = *row.folder;
      TempDir dir;
      dir.write("NOVRA.CFG", "netmail\r\n");
      dir.write("netmail/17.MSG", make_message({.attr = static_cast<uint16_t>(c.before)}));
      const auto before = dir.files();
      const std::unique_ptr<FileSystem> native = native_file_system(dir.path());
      const RunResult r = run_whole(*native, {"250/10", row.switches});
      EXPECT_EQ(r.out, header_lines("netmail\\") + progress("17") + notice_of(row) + c.line +
                           "\r\n" + end_of_scan() + summary(1));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(attribute_of(dir.read("netmail/17.MSG")), c.after);
      EXPECT_EQ(check_only_attributes_changed(before, dir.files()), "");
      break;
    }
    case Store::kJam: {
      const MessageCase& c = *row.jam;
      MemoryFileSystem fs;
      JamBaseFields fields;
      JamMessageFields message;
      message.attribute = kJamOutgoing | c.before;
      fields.messages = {message};
      const JamBase base = build_jam_base(fields);
      add_jam_base(fs, "netmail", base);
      const auto before = fs.files();
      const RunResult r = run_whole(fs, {"--jam", "netmail", "--no-pause", "250/2", row.switches});
      EXPECT_EQ(r.out, jam_header_lines("netmail") + progress("1") + notice_of(row) + c.line +
                           "\r\n" + end_of_scan() + summary(1));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(fs.files(),
                changed_base_files(base, "netmail", {{1, kJamOutgoing | c.after}}, before));
      EXPECT_EQ(locked_writes_broken(fs.writes(), "netmail.jhr", 1), "");
      EXPECT_EQ(fs.open_handles(), 0);
      EXPECT_FALSE(fs.first_byte_locked("netmail.jhr"));
      break;
    }
    case Store::kOutbound: {
      const NodeCase& c = *row.outbound;
      MemoryFileSystem fs;
      for (const std::string& extension : c.before) {
        fs.add_file("outb/00fa0002." + extension,
                    is_flow(extension) ? "/f/" + flavour_word(extension) + "\n"
                                       : make_packet({flavour_word(extension) + "\r"}));
      }
      const RunResult r = run_whole(
          fs, {"--outbound", "outb", "--zone", "2", "--no-pause", "250/2", row.switches});
      const int changed = c.line != nullptr ? 1 : 0;
      EXPECT_EQ(r.out, outbound_header_lines("outb") + notice_of(row) +
                           (c.line != nullptr ? std::string(c.line) + "\r\n" : "") + end_of_scan() +
                           node_summary(changed));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exit_code, changed);
      std::map<std::string, std::string> expected;
      for (const auto& [extension, texts] : c.after) {
        std::string bytes;
        if (is_flow(extension)) {
          for (const std::string& line : texts) bytes += line + "\n";
        } else {
          bytes = make_packet(texts);
        }
        expected["outb/00fa0002." + extension] = bytes;
      }
      EXPECT_EQ(fs.files(), expected);
      EXPECT_EQ(fs.open_handles(), 0);
      EXPECT_EQ(fs.open_folders(), 0);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, EachAction, ::testing::ValuesIn(every_case()), case_name);

}  // namespace
}  // namespace novra
