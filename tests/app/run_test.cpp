// Whole runs: the command line, NOVRA.CFG, the usage screen, the summary and the exit code.
#include <gtest/gtest.h>

#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

// One argument is too few for a run, whether it is a node, a switch or blanks: the usage screen
// comes without the title lines, a pause or a look at the configuration.
TEST(Run, NoArgumentsOrOneShowTheUsageAtOnce) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"275/100"}, {"/C"}, {"   "}}) {
    MemoryFileSystem fs;
    fs.add_file("NOVRA.CFG", "");  // never read: an empty one would be an error
    const RunResult r = run_whole(fs, args);
    EXPECT_EQ(r.out, usage_screen() + summary(0));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.pauses.empty());
  }
}

// A first node without a net has none before it to borrow. The error line comes ahead of the
// titles, and the usage screen then takes the place of a scan.
TEST(Run, ABareNodeFirstIsACommandLineErrorThenTheUsage) {
  MemoryFileSystem fs;
  const RunResult r = run_whole(fs, {"100", "/C"});
  EXPECT_EQ(r.out, "Command line error\r\n" + header_lines("") + usage_screen() + summary(0));
  // This way to the usage screen shows the titles first, so it has their pause, which the
  // immediate usage screen lacks.
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{144}));
  EXPECT_EQ(r.exit_code, 0);
}

// The stray 300 costs one error line ahead of the titles; 275/100 and /C still hold, so the
// message is changed and the exit code is its count of 1.
TEST(Run, ABareNodeAfterTheSwitchesIsDroppedAndTheRunGoesOn) {
  MemoryFileSystem fs;
  fs.add_file("NOVRA.CFG", "netmail\r\n");
  fs.add_file("netmail/1.MSG", make_message({.net = 275, .node = 100}));
  const RunResult r = run_whole(fs, {"275/100", "/C", "300"});
  EXPECT_EQ(r.out, "Command line error\r\n" + header_lines("netmail\\") + progress("1") +
                       "CRASHing #1 to 275/100.0\r\n" + end_of_scan() + summary(1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{144, 5}));
}

// Quotes are taken off, a comma or line end closes the item, and a backslash is added, even after
// a bare drive such as C:. The folders do not exist here, so each run ends with the no-files text
// and a count of 0.
TEST(Run, TheFolderLineShowsTheFirstItemOfTheConfiguration) {
  const struct {
    const char* cfg;
    const char* shown;
  } cases[] = {
      {"C:\\NETMAIL\r\n", "C:\\NETMAIL\\"},
      {"\"C:\\NET MAIL\"\r\n", "C:\\NET MAIL\\"},
      {"C:\\NETMAIL\nXYZ\n", "C:\\NETMAIL\\"},  // a line feed ends the line as a CR does
      {"C:\\NETMAIL, the netmail folder\r\n", "C:\\NETMAIL\\"},
      {"C:\r\n", "C:\\"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    fs.add_file("NOVRA.CFG", c.cfg);
    const RunResult r = run_whole(fs, {"250/10", "/C"});
    EXPECT_EQ(r.out, header_lines(c.shown) + kNoFiles + summary(0)) << c.cfg;
  }
}

TEST(Run, WithoutConfigurationTheCurrentFolderIsScanned) {
  MemoryFileSystem fs;
  fs.add_file("17.MSG", make_message({}));
  const RunResult r = run_whole(fs, {"250/10", "/H"});
  EXPECT_EQ(r.out, header_lines("") + progress("17") + " HOLDing #17 for 250/10.0\r\n" +
                       end_of_scan() + summary(1));
  // Hold adds 0x0200 to the 0x0100 that the message already carries; Crash would add 0x0002 and
  // give 0x0102.
  EXPECT_EQ(attribute_of(fs.file("17.MSG")), 0x0300);
}

// A file that is present but names no folder is an error, unlike a missing one, which means the
// current folder. Only the first line counts: a blank one is not skipped, though the second names
// a folder. The report comes before any title line, and the exit code stays 0 without
// --exit-status.
TEST(Run, ConfigurationsThatNameNoFolderEndTheRunWithTheReport) {
  const struct {
    const char* cfg;  // nullptr: a folder named NOVRA.CFG
    const char* report;
  } cases[] = {
      {"", "\r\n Unexpected Error  62 at  2\r\n\r\n"},
      {"   ", "\r\n Unexpected Error  62 at  2\r\n\r\n"},
      {"\r\nC:\\NETMAIL\r\n", "\r\n Unexpected Error  62 at  2\r\n\r\n"},
      {"\"\"", "\r\n Unexpected Error  62 at  2\r\n\r\n"},
      {nullptr, "\r\n Unexpected Error  75 at  2\r\n\r\n"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    if (c.cfg != nullptr) fs.add_file("NOVRA.CFG", c.cfg);
    else fs.add_folder("NOVRA.CFG");
    const RunResult r = run_whole(fs, {"250/10", "/C"});
    EXPECT_EQ(r.out, c.report);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.pauses.empty());
  }
}

TEST(Run, TextsPastThe32767ByteLimitEndTheRunWithTheReport) {
  std::vector<std::string> bare_nodes{"275/100"};
  // As typed, these nodes take about 12000 bytes with their blanks, well under the limit. Only the
  // expanded text, where 1 becomes 275/1, can pass it.
  for (int i = 0; i < 6000; ++i) bare_nodes.push_back("1");  // each grows by its net
  bare_nodes.push_back("/C");
  const std::string titles =
      "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
      "Sets or strips Crash and Hold on unsent *.MSG messages\r\n\r\n";
  // Each case passes the limit at a later stage. Two arguments of 20000 bytes fit singly but not
  // joined; an item of 40000 is too long by itself; one of 32760 fits, but leaves 7 bytes for the
  // rest of the Scanning line, so the titles and their pause are already out.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string cfg;
    std::string out;
    std::vector<uint32_t> pauses;
  } cases[] = {
      {"the command tail", {std::string(20000, 'A'), std::string(20000, 'B')}, "",
       error_report("14", "0", false), {}},
      {"the bare nodes", bare_nodes, "", error_report("14", "0", false), {}},
      {"the NOVRA.CFG item", {"250/10", "/C"}, std::string(40000, 'x'),
       error_report("14", "2", false), {}},
      {"the Scanning line", {"250/10", "/C"}, std::string(32760, 'x'),
       titles + error_report("14", "2", false), {144}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    // An empty cfg here means no file at all, since an empty NOVRA.CFG would end the run with
    // error 62 instead.
    if (!c.cfg.empty()) fs.add_file("NOVRA.CFG", c.cfg);
    const RunResult r = run_whole(fs, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.pauses, c.pauses);
  }
}

TEST(Run, ElapsedTimeAcrossMidnight) {
  MemoryFileSystem fs;
  FakeClock clock;
  // From 23:59:49.50 to 00:00:10.20 is 20.70 seconds, shown as 20. Subtracting whole seconds alone
  // would give 21, and without the midnight step the result would be negative.
  clock.queue_times({{23, 59, 49, 50}, {0, 0, 10, 20}});
  const RunResult r = run_whole(fs, {}, {.clock = &clock});
  EXPECT_EQ(r.out, usage_screen() + "\r\nMessages modified - 0\r\nElapsed Time      - 00:00:20\r\n");
}

TEST(Run, TheExitCodeIsTheCountAtMost255) {
  for (const int count : {0, 255, 256, 300}) {
    MemoryFileSystem fs;
    // The folder always holds 300 messages; the first count of them go to node 10 and the rest to
    // 11, which the run must pass over.
    for (int i = 1; i <= 300; ++i) {
      fs.add_file(std::to_string(i) + ".MSG", make_message({.node = i <= count ? 10 : 11}));
    }
    const RunResult r = run_whole(fs, {"250/10", "/C"});
    // 255 is the last count given exactly. In a one-byte status 256 would wrap to 0 and look like
    // no change, so the summary alone carries the full number.
    EXPECT_EQ(r.exit_code, count > 255 ? 255 : count);
    EXPECT_NE(r.out.find("Messages modified - " + std::to_string(count) + "\r\n"),
              std::string::npos);
  }
}

// A message whose TOPT line cannot be cut names no point: it is left alone with a line, and the
// scan goes on (the DOS program showed the usage screen and stopped scanning).
TEST(Run, AMalformedToptLineSkipsThatMessageOnly) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  fs.add_file("2.MSG", make_message({.text = "\x01TOPT 5"}));  // no CR: the point cannot be cut
  fs.add_file("3.MSG", make_message({}));
  const auto before = fs.files();
  const RunResult r = run_whole(fs, {"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("") + progress("1") + "CRASHing #1 to 250/10.0\r\n" +
                       progress("2") + skipping("2", " TOPT line malformed") + progress("3") +
                       "CRASHing #3 to 250/10.0\r\n" + end_of_scan() + summary(2));
  EXPECT_EQ(r.exit_code, 2);
  // The skipped message must stay the same byte for byte, not just keep its attribute.
  EXPECT_EQ(fs.file("2.MSG"), before.at("2.MSG"));
  EXPECT_EQ(attribute_of(fs.file("3.MSG")), 0x0102);
  EXPECT_EQ(fs.open_handles(), 0);
}

}  // namespace
}  // namespace novra
