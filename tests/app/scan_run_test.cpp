// Whole runs that scan: on real temporary folders where the file system matters, in memory where
// the folder's order or a fault must be fixed. Every run is checked to touch nothing but
// attribute words.
#include <gtest/gtest.h>

#include <set>

#include "support/fake_signals.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/native_platform.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

// Base for the tests on a real folder. gtest builds a new fixture for each test, so each starts
// with its own TempDir holding just a NOVRA.CFG that names netmail; that name is why the expected
// headers read "netmail\".
class RealFolderTest : public ::testing::Test {
 protected:
  // Tests that need another folder write NOVRA.CFG again before they call run(). The netmail
  // folder itself is not made here, which lets a test choose between an empty and a missing one.
  void SetUp() override { dir.write("NOVRA.CFG", "netmail\r\n"); }

  // Runs the program through the native file system on dir and compares the files before and
  // after, so a test gets the check on stray changes without asking for it. The check is an
  // EXPECT: when it fails, the result still comes back and the test goes on.
  RunResult run(const std::vector<std::string>& args) {
    // Taken before the run, since the program changes the files in place and nothing else
    // remembers their old bytes.
    const auto before = dir.files();
    const std::unique_ptr<FileSystem> native = native_file_system(dir.path());
    RunResult r = run_whole(*native, args);
    EXPECT_EQ(check_only_attributes_changed(before, dir.files()), "");
    return r;
  }

  // Tests may write to it between two calls of run(); each call takes its own snapshot, so such
  // edits are not mistaken for changes by the program.
  TempDir dir;
};

TEST_F(RealFolderTest, TheTypicalRun) {
  // The attribute word starts at 0 here, so the 0x0002 expected below is the crash bit alone.
  // Messages made with the default attributes start at 0x0100 and end at 0x0102 instead.
  dir.write("netmail/17.MSG", make_message({.net = 250, .node = 10, .attr = 0x0000}));
  const RunResult r = run({"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("netmail\\") + progress("17") + "CRASHing #17 to 250/10.0\r\n" +
                       end_of_scan() + summary(1));
  EXPECT_EQ(r.exit_code, 1);
  // One changed message leaves 144 and a single 5. Five changed messages, in the number rule test
  // below, leave 144 and nine 5s.
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{144, 5}));
  EXPECT_EQ(attribute_of(dir.read("netmail/17.MSG")), 0x0002);
}

// 0x0004 is Recd, 0x0008 Sent and 0x000C both. 0x0100 lacks the file attach bit 0x0010, so /C/F
// passes it over; 0x0110 has that bit, but /F alone changes nothing in it. 0x0202 already carries
// crash and hold and must come through /Q as it was.
TEST_F(RealFolderTest, RecdSentAndFileAttachOnlyAreLeftAlone) {
  const struct {
    uint16_t attr;
    const char* switches;
  } cases[] = {{0x0004, "/C"}, {0x0008, "/C"}, {0x000C, "/XC/XH"}, {0x0100, "/C/F"},
               {0x0110, "/F"}, {0x0202, "/Q"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    const std::string message = make_message({.attr = c.attr});
    // The same name is written again for each case, so no case sees the attribute word of the one
    // before.
    dir.write("netmail/17.MSG", message);
    const RunResult r = run({"250/10", c.switches});
    // Compares the whole file, not just the attribute word, so a rewrite that altered some other
    // byte would show too.
    EXPECT_EQ(dir.read("netmail/17.MSG"), message);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(summary(0)), std::string::npos);
  }
}

// Messages 1, 2 and 5 share 250/10 and differ in the point: none, "5" and a written "0". The
// written "0" is not the same as none: 250/10 and 250/10.0 select message 1 but not 5, which needs
// .ALL or a node of ALL. A lone * takes its net from the address before it, so "251/10", "*"
// selects message 4 and nothing in net 250.
TEST_F(RealFolderTest, MatchingTable) {
  dir.write("netmail/1.MSG", make_message({.net = 250, .node = 10}));
  dir.write("netmail/2.MSG", make_point_message({.net = 250, .node = 10}, "5"));
  dir.write("netmail/3.MSG", make_message({.net = 250, .node = 11}));
  dir.write("netmail/4.MSG", make_message({.net = 251, .node = 10}));
  dir.write("netmail/5.MSG", make_point_message({.net = 250, .node = 10}, "0"));
  // The state that each case is reset to and measured against.
  const auto pristine = dir.files();
  const struct {
    std::vector<std::string> args;
    // Message names without folder and extension. Their number is also the exit code the case
    // expects, so the command line error, with an empty set, expects 0.
    std::set<std::string> changed;
  } cases[] = {
      {{"250/10"}, {"1"}},
      {{"250/10.0"}, {"1"}},
      {{"250/10.05"}, {"1"}},
      {{"250/10.5"}, {"2"}},
      {{"250/10.ALL"}, {"1", "2", "5"}},
      {{"250/ALL"}, {"1", "2", "3", "5"}},
      {{"*"}, {}},  // a bare node without a net: "Command line error"
      {{"*/ALL"}, {"1", "2", "3", "4", "5"}},
      {{"251/10", "*"}, {"4"}},
      {{"251/ALL", "250/11"}, {"3", "4"}},
      {{"0250/10"}, {}},
      {{"250/10.5", "250/ALL"}, {"1", "2", "3", "5"}},
  };
  for (const auto& c : cases) {
    // Undoes the previous case. Without this, a message changed earlier would still differ from
    // pristine and be counted for a case that never selected it.
    for (const auto& [path, bytes] : pristine) dir.write(path, bytes);
    std::vector<std::string> args = c.args;
    args.push_back("/C");
    SCOPED_TRACE(args.front());
    const RunResult r = run(args);
    std::set<std::string> changed;
    for (const std::string n : {"1", "2", "3", "4", "5"}) {
      if (dir.read("netmail/" + n + ".MSG") != pristine.at("netmail/" + n + ".MSG")) {
        changed.insert(n);
        // Each changed file must have its report line. The reverse, a message counted but not
        // changed, is caught by the exit code below.
        EXPECT_NE(r.out.find("CRASHing #" + n + " to "), std::string::npos);
      }
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(r.exit_code, static_cast<int>(c.changed.size()));
  }
}

// The net is printed as a signed number, hence -1/0, and the point as the text the message holds:
// the blank after the 7 stays in the report line.
TEST_F(RealFolderTest, PointAddressesInTheReportLines) {
  dir.write("netmail/2.MSG", make_point_message({}, "5"));
  dir.write("netmail/3.MSG", make_point_message({.net = -1, .node = 0}, "7 "));
  const RunResult r = run({"*/ALL", "/H"});
  EXPECT_NE(r.out.find(" HOLDing #2 for 250/10.5\r\n"), std::string::npos);
  EXPECT_NE(r.out.find(" HOLDing #3 for -1/0.7 \r\n"), std::string::npos);
}

TEST_F(RealFolderTest, ReadOnlyFilesAreReportedAndNeverWritten) {
  dir.write("netmail/5.MSG", make_message({}));
  // The missing owner write permission stands in for the DOS read-only bit. The expected output
  // has no progress line for the message, unlike the short header below, which is met after
  // progress is shown.
  dir.set_owner_writable("netmail/5.MSG", false);
  const RunResult r = run({"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("netmail\\") + "\r\n\aSkipping #5 DOS Read-Only bit set\r\n" +
                       end_of_scan() + summary(0));
  EXPECT_EQ(attribute_of(dir.read("netmail/5.MSG")), 0x0100);
}

TEST_F(RealFolderTest, LowerCaseNamesAndFoldersAreHandledLikeDosNames) {
  // Replaces the configuration from SetUp with a mixed-case name, while the folder on disk is
  // netmail. The header repeats the configured spelling; the folder and the .msg file are found
  // whatever their case.
  dir.write("NOVRA.CFG", "NetMail\r\n");
  dir.write("netmail/17.msg", make_message({}));
  const RunResult r = run({"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("NetMail\\") + progress("17") + "CRASHing #17 to 250/10.0\r\n" +
                       end_of_scan() + summary(1));
  EXPECT_EQ(attribute_of(dir.read("netmail/17.msg")), 0x0102);
}

// One name for each reason to be left out: a leading dot, a folder in place of a file, nine
// characters before the dot where DOS allows eight, and an ending after .MSG. Since none is found,
// the run reports no files at all, not a scan that ended with nothing changed.
TEST_F(RealFolderTest, HiddenFilesFoldersAndLongNamesAreNotFound) {
  dir.write("netmail/.17.MSG", make_message({}));
  dir.make_folder("netmail/5.MSG");
  dir.write("netmail/123456789.MSG", make_message({}));
  dir.write("netmail/17.MSG.bak", make_message({}));
  const RunResult r = run({"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("netmail\\") + kNoFiles + summary(0));
}

TEST_F(RealFolderTest, AShortHeaderIsPassedOverAndALongFileKeepsItsLength) {
  // Cut to 100 bytes, the file ends inside the message header. The run can tell this after it has
  // begun on the message, so the progress line comes before the skip.
  dir.write("netmail/1.MSG", make_message({}).substr(0, 100));
  const RunResult r = run({"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("netmail\\") + progress("1") +
                       "\r\n\aSkipping #1 header incomplete\r\n" + end_of_scan() + summary(0));
  // The text is 809 bytes and make_message adds 191 of its own, which gives the 1000 asserted
  // next. The run must change the message and still leave 1000 bytes, so the header is written in
  // place without cutting the file.
  dir.write("netmail/1.MSG", make_message({.text = std::string(1000 - 191, 'x')}));
  ASSERT_EQ(dir.read("netmail/1.MSG").size(), 1000u);
  EXPECT_EQ(run({"250/10", "/C"}).exit_code, 1);
  EXPECT_EQ(dir.read("netmail/1.MSG").size(), 1000u);
}

// A folder that is empty and one that does not exist give the same report. The configured
// backslashes are shown as written, with one added at the end.
TEST_F(RealFolderTest, NoFilesForAnEmptyOrAMissingFolder) {
  dir.make_folder("netmail");
  EXPECT_EQ(run({"250/10", "/C"}).out, header_lines("netmail\\") + kNoFiles + summary(0));
  dir.write("NOVRA.CFG", "nowhere\\at\\all\r\n");
  EXPECT_EQ(run({"250/10", "/C"}).out, header_lines("nowhere\\at\\all\\") + kNoFiles + summary(0));
}

// In memory, where the folder's order is the order of making.
TEST(MemoryFolder, TheNumberRuleDecidesWhichFilesAreHandled) {
  MemoryFileSystem fs;
  // 17 and 00017 have the same value but are two messages, each reported under its name as
  // written. 12ABC counts by its leading digits, 1E2 as an exponent and &H1F as a hexadecimal
  // number; ABC, 0, -5 and 40000% are passed over.
  for (const char* name : {"17", "00017", "12ABC", "ABC", "0", "-5", "1E2", "&H1F", "40000%"}) {
    fs.add_file(std::string(name) + ".MSG", make_message({}));
  }
  const RunResult r = run_whole(fs, {"250/10", "/C"});
  std::string expected = header_lines("");
  for (const char* number : {"17", "00017", "12ABC", "1E2", "&H1F"}) {
    expected += progress(number) + "CRASHing #" + number + " to 250/10.0\r\n";
  }
  EXPECT_EQ(r.out, expected + end_of_scan() + summary(5));
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{144, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
  // The output above already shows that these names are not reported; this adds that their files
  // were not even opened for writing.
  for (const char* silent : {"ABC", "0", "-5", "40000%"}) {
    EXPECT_EQ(fs.opened_for_writing().count(std::string(silent) + ".MSG"), 0u) << silent;
  }
}

// The same name, when writable, is passed over in silence by the test above. The read-only check
// therefore has to come before the number rule, and reporting the file also makes the run end as a
// scan and not with the no-files text.
TEST(MemoryFolder, AReadOnlyNameThatIsNoNumberIsStillReported) {
  MemoryFileSystem fs;
  fs.add_file("ABC.MSG", make_message({}), /*owner_writable=*/false);
  const RunResult r = run_whole(fs, {"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("") + "\r\n\aSkipping #ABC DOS Read-Only bit set\r\n" +
                       end_of_scan() + summary(0));
}

// A message's number is the name before the dot, however many bits its value needs: tossers
// that never renumber get past 32767. Positive values are examined, the rest passed over without
// a word, and a type mark keeps its rule.
TEST(MemoryFolder, NumbersPast16BitsAreMessagesLikeAnyOther) {
  // The rows are in the order the files are made, which is the order of the scan, and expected is
  // built from them in that order. 4, 40000, 2 is deliberately unsorted: a run that sorted by
  // number would fail. 40000 and &H8000 lie above 32767, -32769 just below the 16-bit range, and
  // for 1E99999 and -1E99999 the sign decides.
  const struct {
    const char* name;
    bool examined;
  } cases[] = {
      {"4", true},         {"40000", true},      {"2", true},        {"1E5", true},
      {"99999999", true},  {"&H8000", true},     {"40000&", true},   {"1E99999", true},
      {"-40000", false},   {"-32769", false},    {"-1E99999", false}, {"40000%", false},
      {"1E5%", false},     {"17", true},
  };
  MemoryFileSystem fs;
  for (const auto& c : cases) fs.add_file(std::string(c.name) + ".MSG", make_message({}));
  const auto before = fs.files();
  const RunResult r = run_whole(fs, {"250/10", "/C"});
  std::string expected = header_lines("");
  // Counts the examined rows, 9 of the 14, so that the summary and the exit code follow the table
  // when rows are added.
  int changed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".MSG";
    if (c.examined) {
      expected += progress(c.name) + "CRASHing #" + c.name + " to 250/10.0\r\n";
      ++changed;
      EXPECT_EQ(attribute_of(fs.file(file)), 0x0102);
    } else {
      EXPECT_EQ(fs.file(file), before.at(file));
      EXPECT_EQ(fs.opened_for_writing().count(file), 0u);
    }
  }
  EXPECT_EQ(r.out, expected + end_of_scan() + summary(changed));
  // The memory file system holds no NOVRA.CFG and the arguments name no folder, so the run says
  // which folder it falls back to.
  EXPECT_EQ(r.err, "novra: no NOVRA.CFG in the current folder: scanning the current folder (see "
                   "--config and --netmail)\n");
  EXPECT_EQ(r.exit_code, changed);
  EXPECT_EQ(check_only_attributes_changed(before, fs.files()), "");
}

// A folder the operator may read but not write: every message is read and decided, and only
// those that would change are named; a dry run judges the permission without opening for
// writing, and says and returns what the real run does.
TEST(MemoryFolder, OnlyMessagesThatWouldChangeAndMayNotBeWrittenAreNamed) {
  MemoryFileSystem fs;
  fs.add_file("NOVRA.CFG", "NM\r\n");
  fs.add_file("NM/1.MSG", make_message({}));                          // would change
  fs.add_file("NM/2.MSG", make_message({.node = 11}));                // another node
  fs.add_file("NM/3.MSG", make_message({.attr = 0x0108}));            // Sent
  fs.add_file("NM/4.MSG", make_message({}));                          // would change
  fs.add_file("NM/5.MSG", make_message({}));                          // may be written
  for (const char* name : {"NM/1.MSG", "NM/2.MSG", "NM/3.MSG", "NM/4.MSG"}) fs.deny_writing(name);
  const auto before = fs.files();
  // Messages 2 and 3 may not be written either, but they are not named: 2 is for another node and
  // 3 is already sent, so neither would change. That leaves 1 and 4, and a count of 2.
  const std::string refused =
      "novra: cannot open NM/1.MSG for writing (permission denied): passed over\n"
      "novra: cannot open NM/4.MSG for writing (permission denied): passed over\n"
      "novra: 2 messages were passed over\n";
  const std::string scan = header_lines("NM\\") + progress("1") + progress("2") + progress("3") +
                           progress("4") + progress("5");
  // Removes each " (dry run)" mark, 10 characters with its leading blank, until none is left, so
  // that the rest of the dry run's output can be compared with the real one byte for byte.
  const auto without_marks = [](std::string out) {
    for (std::size_t at; (at = out.find(" (dry run)")) != std::string::npos;) out.erase(at, 10);
    return out;
  };
  // Both rounds expect exit code 1 for different reasons, so the code alone does not tell the two
  // modes apart here.
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(for_scripts ? "--exit-status" : "DOS exit code");
    std::vector<std::string> args{"250/10", "/C"};
    if (for_scripts) args.insert(args.begin(), "--exit-status");
    std::vector<std::string> dry_args = args;
    // Copied from args after --exit-status was added, so the dry and the real run of one round
    // differ in --dry-run alone.
    dry_args.insert(dry_args.begin(), "--dry-run");

    // A snapshot and not an empty set, because the second round uses the same file system after a
    // real run has opened NM/5.MSG for writing.
    const auto opened_for_writing = fs.opened_for_writing();
    // The dry run goes first: after the real run message 5 already has its crash bit and there
    // would be nothing left to foretell.
    const RunResult dry = run_whole(fs, dry_args);
    EXPECT_EQ(fs.files(), before);
    EXPECT_EQ(fs.opened_for_writing(), opened_for_writing);
    const RunResult real = run_whole(fs, args);
    EXPECT_EQ(real.out, scan + "CRASHing #5 to 250/10.0\r\n" + end_of_scan() + summary(1));
    EXPECT_EQ(real.err, refused);
    EXPECT_EQ(real.exit_code, 1);  // one message changed; or, for scripts, some passed over
    EXPECT_EQ(without_marks(dry.out), real.out);
    EXPECT_EQ(dry.err, real.err);
    EXPECT_EQ(dry.exit_code, real.exit_code);
    EXPECT_EQ(check_only_attributes_changed(before, fs.files()), "");
    for (const char* name : {"NM/1.MSG", "NM/2.MSG", "NM/3.MSG", "NM/4.MSG"}) {
      EXPECT_EQ(fs.file(name), before.at(name)) << name;
    }
    // Puts message 5 back for the second round. Otherwise the files would differ from before from
    // the start, and the check after the dry run would fail.
    fs.replace("NM/5.MSG", before.at("NM/5.MSG"));
  }
}

// The conflict is found once a message is at hand, so the header and the first progress line are
// already out. The run then stops without the end of scan or the summary, the second message is
// never reached, and the exit code is 0 as nothing was changed.
TEST(MemoryFolder, ASwitchConflictEndsAtTheFirstMessageWithItsFileClosed) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  fs.add_file("2.MSG", make_message({}));
  const auto before = fs.files();
  const RunResult r = run_whole(fs, {"250/10", "/C/H/F"});
  EXPECT_EQ(r.out, header_lines("") + progress("1") +
                       "\r\nProcessing file attach messages only\r\n\r\nSwitch conflict\r\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(fs.files(), before);
  // This way out leaves the scan in the middle of a message, where a handle could easily be left
  // open.
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{144}));
}

// The counterpart of the test above: the conflicting pair /C/H goes unnoticed in an empty folder,
// and the run ends with its normal summary.
TEST(MemoryFolder, NoConflictIsSeenWithoutAMessage) {
  MemoryFileSystem fs;
  EXPECT_EQ(run_whole(fs, {"250/10", "/C/H"}).out, header_lines("") + kNoFiles + summary(0));
}

// Faults of the file system through the fault-injecting wrapper. The hard errors and what each
// leaves of the files are a table of the fault-injection tests.
// A signal that comes while the header is written waits; when the write ends the run, it must
// not end the process before the error report is out.
TEST(Faults, SignalsHeldWhenAWriteEndsTheRunWaitForTheErrorReport) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  FaultyFileSystem faulty(fs);
  // The message matches and would be changed, so the run gets as far as writing the header and
  // fails there with an I/O error.
  faulty.add(fails(FsCall::kWrite, SysErr::kIo, "1.MSG"));
  FakeConsole console;
  FakeSignals signals;
  std::vector<std::string> out_at_release;
  // Records what the console shows at the moment the signals are let go. It has to be set before
  // the run, and the console is made here and handed to the run so that both look at the same
  // output.
  signals.on_release([&] { out_at_release.push_back(console.out()); });
  const RunResult r = run_whole(faulty, {"250/10", "/C"}, {.console = &console, .signals = &signals});
  const std::string report = header_lines("") + progress("1") + error_report("25", "1090");
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(signals.holds(), 1);
  EXPECT_FALSE(signals.held());
  // One entry, equal to the whole report: the signals were released once, and not before the last
  // line of the error was out.
  EXPECT_EQ(out_at_release, std::vector<std::string>{report});
}

TEST(Faults, AReadOnlyMediumIsFineWhileNothingMustBeWritten) {
  MemoryFileSystem fs;
  // Addressed to 250/11 while the run selects 250/10, so there is nothing to write. If the scan
  // opened messages for writing before it had decided on them, the fault below would show in the
  // output.
  fs.add_file("1.MSG", make_message({.node = 11}));
  FaultyFileSystem faulty(fs);
  faulty.add(every_open_for_writing_fails(SysErr::kReadOnlyFs));
  const RunResult r = run_whole(faulty, {"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines("") + progress("1") + end_of_scan() + summary(0));
}

TEST(Faults, AShortHeaderWriteIsNotCounted) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  fs.add_file("2.MSG", make_message({.node = 11}));
  FaultyFileSystem faulty(fs);
  // One byte of the attribute word, then the disk is full.
  for (const char* name : {"1.MSG", "2.MSG"}) faulty.add(short_write(name, 1));
  // 250/ALL selects both messages, and both writes fall short. The second skip shows that the
  // first failure does not end the scan, and neither message is counted in the summary or the exit
  // code.
  const RunResult r = run_whole(faulty, {"250/ALL", "/C"});
  EXPECT_EQ(r.out, header_lines("") + progress("1") + skipping("1", " write failed") +
                       progress("2") + skipping("2", " write failed") + end_of_scan() +
                       summary(0));
  EXPECT_EQ(r.exit_code, 0);
  // The failed write must not have shortened the file; its size is still that of the message as
  // made.
  EXPECT_EQ(fs.file("1.MSG").size(), make_message({}).size());
}

TEST(Faults, AFaultOfTheProgramItselfEndsWithOneLineOnStandardError) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  FaultyFileSystem faulty(fs);
  // Throws from inside the opening of the message, standing for a failure that no file error code
  // describes. The folder is being read at that moment, which is why open folders are checked
  // below as well as open handles.
  faulty.add(file_changes_before(FsCall::kOpen, 0, "1.MSG",
                                 [](const std::string&) { throw std::bad_alloc(); }));
  const RunResult r = run_whole(faulty, {"250/10", "/C"});
  EXPECT_EQ(r.out, header_lines(""));
  EXPECT_EQ(r.err, "novra: no NOVRA.CFG in the current folder: scanning the current folder (see "
                   "--config and --netmail)\nnovra: internal error: std::bad_alloc\n");
  EXPECT_EQ(r.exit_code, 70);
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_EQ(fs.open_folders(), 0);
}

// The pairs of an FTN mask and the arguments it stands for, as every store's whole runs try them.
struct MaskCase {
  // The addresses as typed with stars. The last one labels the case in a failure, so the list must
  // not be empty.
  std::vector<std::string> mask;
  // What must select the same messages. ALL as a node takes in the points too, which is why *.*
  // pairs with a plain ALL.
  std::vector<std::string> all_form;
};

// The last pair puts a plain address before the mask, so that a mask is also tried when it is not
// the first argument.
const MaskCase kMasks[] = {
    {{"2:250/*"}, {"2:250/ALL"}},       {{"250/*"}, {"250/ALL"}},
    {{"250/10.*"}, {"250/10.ALL"}},     {{"2:*/*.*"}, {"2:*/ALL"}},
    {{"*:*/*.*"}, {"*/ALL"}},           {{"*:*/ALL"}, {"*/ALL"}},
    {{"250/11", "250/*"}, {"250/11", "250/ALL"}},
};

// Messages to 250/10 and a point of it in zones 2 and 1, to 250/11, to 251/3, and one without
// an INTL line, where a zoned mask needs --zone.
TEST(FolderMasks, EachMaskChangesWhatItsAllFormChanges) {
  // Builds the folder anew at each call, so the masked run and the ALL run start from equal files
  // and neither sees the other's changes.
  const auto folder = [] {
    MemoryFileSystem fs;
    fs.add_file("1.MSG", make_message({.text = "\x01INTL 2:250/10 2:250/1\rHello\r"}));
    fs.add_file("2.MSG", make_message({.text = "\x01INTL 2:250/10 2:250/1\r\x01TOPT 5\rHi\r"}));
    fs.add_file("3.MSG", make_message({.text = "\x01INTL 1:250/10 2:250/1\rHello\r"}));
    fs.add_file("4.MSG", make_message({.node = 11, .text = "\x01INTL 2:250/11 2:250/1\rHi\r"}));
    fs.add_file("5.MSG", make_message({.net = 251, .node = 3}));
    fs.add_file("6.MSG", make_point_message({}, "7"));
    return fs;
  };
  for (const MaskCase& c : kMasks) {
    for (const bool zone : {false, true}) {
      SCOPED_TRACE(c.mask.back() + (zone ? " --zone 2" : ""));
      const auto with = [&](const std::vector<std::string>& addresses) {
        std::vector<std::string> args = {"--no-pause"};
        if (zone) args.insert(args.end(), {"--zone", "2"});
        args.insert(args.end(), addresses.begin(), addresses.end());
        args.push_back("/C");
        return args;
      };
      MemoryFileSystem masked = folder();
      MemoryFileSystem all = folder();
      const RunResult m = run_whole(masked, with(c.mask));
      const RunResult a = run_whole(all, with(c.all_form));
      EXPECT_EQ(m.out, a.out);
      EXPECT_EQ(m.err, a.err);
      EXPECT_EQ(m.exit_code, a.exit_code);
      // Two runs that both matched nothing would agree as well; this makes sure the mask selected
      // something.
      EXPECT_GT(m.exit_code, 0);
      EXPECT_EQ(masked.files(), all.files());
    }
  }
  // The first of them, in full: the masks change messages, where the DOS rules matched none.
  MemoryFileSystem fs = folder();
  EXPECT_EQ(run_whole(fs, {"--no-pause", "-q", "2:250/*", "/C"}).out,
            "CRASHing #1 to 2:250/10.0\r\nCRASHing #2 to 2:250/10.5\r\n"
            "CRASHing #4 to 2:250/11.0\r\n" + summary(3));
}

TEST(FolderMasks, AStarInsideANumberIsSaidAndMatchesNothing) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  // As a pattern on characters, 250/1* would match the message to 250/10; it must not. The run
  // names each such address on standard error, then scans as usual and changes nothing.
  const RunResult r = run_whole(fs, {"--no-pause", "250/1*", "250/10.*5", "/C"});
  EXPECT_EQ(r.out, header_lines("") + progress("1") + end_of_scan() + summary(0));
  EXPECT_EQ(r.err,
            "novra: address 250/1* can match no message: a * stands only for a whole part of an "
            "address (2:*/*.*, 250/*, 250/10.*): write 250/* for every value of that part\n"
            "novra: address 250/10.*5 can match no message: a * stands only for a whole part of "
            "an address (2:*/*.*, 250/*, 250/10.*): write 250/10.* for every value of that part\n"
            "novra: no NOVRA.CFG in the current folder: scanning the current folder (see --config "
            "and --netmail)\n");
  EXPECT_EQ(fs.file("1.MSG"), make_message({}));
}

// A stored message has no domain field: an address with one selects a message of the folder on
// zone, net, node and point alone, exactly as the address without it, and the run says once
// that the messages' network could not be told.
TEST(FolderDomains, ADomainSelectsAsTheAddressWithoutItAndIsSaidOnce) {
  const auto folder = [] {
    MemoryFileSystem fs;
    fs.add_file("netmail/1.MSG", make_message({.text = "\x01INTL 2:250/10 2:250/1\rHello\r"}));
    fs.add_file("netmail/2.MSG", make_message({.net = 1, .node = 100,
                                               .text = "\x01INTL 21:1/100 21:1/1\rHi\r"}));
    fs.add_file("netmail/3.MSG", make_message({}));  // no INTL: no zone either
    fs.add_file("netmail/4.MSG", make_message({.node = 11}));
    return fs;
  };
  const struct {
    std::vector<std::string> with_domain;
    std::vector<std::string> without;
    // It is the first message in folder order that an address with a domain matches by its
    // numbers: #1 for *@fsxnet, but #2 for 21:1/100.ALL@FSXNET, as #1 is not in zone 21. Later
    // matches, such as #3 for 250/10@fidonet, are not named.
    const char* said_for;  // the message the line names; none when the domain is every network
  } cases[] = {
      {{"250/10@fidonet"}, {"250/10"}, "1"},
      {{"2:250/10@FIDONET"}, {"2:250/10"}, "1"},
      {{"*@fsxnet"}, {"*/ALL"}, "1"},
      {{"250/11", "*@fsxnet"}, {"250/11", "*/ALL"}, "1"},
      {{"21:1/100.ALL@FSXNET"}, {"21:1/100.ALL"}, "2"},
      {{"250/11", "250/10@fidonet"}, {"250/11", "250/10"}, "1"},
      {{"250/10@*"}, {"250/10"}, nullptr},
      {{"*:*/*.*@*"}, {"*:*/*.*"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_domain.back());
    const auto with = [](const std::vector<std::string>& addresses) {
      // With the folder given by --netmail, the notice about a missing NOVRA.CFG stays out of
      // standard error, which is compared in full below.
      std::vector<std::string> args = {"--no-pause", "--netmail", "netmail"};
      args.insert(args.end(), addresses.begin(), addresses.end());
      args.push_back("/C");
      return args;
    };
    MemoryFileSystem domained = folder();
    MemoryFileSystem plain = folder();
    const RunResult d = run_whole(domained, with(c.with_domain));
    const RunResult p = run_whole(plain, with(c.without));
    EXPECT_EQ(d.out, p.out);
    EXPECT_GT(d.exit_code, 0);
    EXPECT_EQ(d.exit_code, p.exit_code);
    EXPECT_EQ(domained.files(), plain.files());
    // The line about the domain is the one difference allowed between the two runs; the rest of
    // standard error must equal that of the run without a domain.
    const std::string said =
        c.said_for == nullptr
            ? ""
            : std::string("novra: #") + c.said_for +
                  " has no domain, so its network cannot be told: addresses with a domain select "
                  "such messages on zone, net, node and point alone (binkd's configuration, with "
                  "--binkd-config FILE, tells the network of a message to a domain's main zone)\n";
    EXPECT_EQ(d.err, said + p.err);
  }
  // In full: a node alone after a 5D address takes its net, not its domain.
  MemoryFileSystem fs = folder();
  // 11@fidonet has no net of its own and takes 250 from the address before it, which selects
  // message 4.
  const RunResult r = run_whole(fs, {"--no-pause", "-q", "--netmail", "netmail", "250/10@fidonet",
                                     "11@fidonet", "/C"});
  EXPECT_EQ(r.out, "CRASHing #1 to 250/10.0\r\nCRASHing #3 to 250/10.0\r\n"
                   "CRASHing #4 to 250/11.0\r\n" + summary(3));
  EXPECT_EQ(r.err,
            "novra: #1 has no domain, so its network cannot be told: addresses with a domain "
            "select such messages on zone, net, node and point alone (binkd's configuration, with "
            "--binkd-config FILE, tells the network of a message to a domain's main zone)\n");
  EXPECT_EQ(r.exit_code, 3);
}

TEST(FolderDomains, AnAtFollowedByNoDomainIsSaidAndMatchesNothing) {
  MemoryFileSystem fs;
  fs.add_file("netmail/1.MSG", make_message({}));
  // The literal is split after \x1b because the d that follows is a hexadecimal digit and would be
  // read as part of the escape. The message shows that byte as ^[ and not raw.
  const RunResult r = run_whole(fs, {"--no-pause", "--netmail", "netmail", "250/10@", "*@",
                                     "250/10@fido@net", "250/10@fi\x1b" "do", "@",
                                     "250/1*@fidonet", "250/10@fido*", "/C"});
  EXPECT_EQ(r.out, header_lines("netmail\\") + progress("1") + end_of_scan() + summary(0));
  // The ending shared by the five addresses whose domain is missing or misspelt. The two with a
  // star inside a part get the other text.
  const std::string rest =
      " can match no message: after its \"@\" comes the name of a network, of letters, digits, "
      "\".\", \"-\" and \"_\" (2:250/10@fidonet, *@fsxnet)\n";
  // The order is not that of the arguments: the two star complaints come first, then the domain
  // ones. Domains are shown in capitals however they were typed.
  EXPECT_EQ(r.err,
            "novra: address 250/1*@FIDONET can match no message: a * stands only for a whole "
            "part of an address (2:*/*.*, 250/*, 250/10.*): write 250/*@FIDONET for every value "
            "of that part\n"
            "novra: address 250/10@FIDO* can match no message: a * stands only for a whole part "
            "of an address (2:*/*.*, 250/*, 250/10.*): write 250/10@* for every value of that "
            "part\n"
            "novra: address 250/10@" + rest +
            "novra: address *@" + rest +
            "novra: address 250/10@FIDO@NET" + rest +
            "novra: address 250/10@FI^[DO" + rest +
            "novra: address 250/@" + rest);  // "@" alone is a node of the net before it
  EXPECT_EQ(r.exit_code, 0);
  // The message is to 250/10, the node that most of these arguments spell out, so an address that
  // was cut at its "@" and used anyway would have changed it.
  EXPECT_EQ(fs.file("netmail/1.MSG"), make_message({}));
}

}  // namespace
}  // namespace novra
