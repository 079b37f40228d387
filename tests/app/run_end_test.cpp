// Every way a run can end, as a table of whole runs: standard output as the DOS program wrote
// it, the one line on standard error that says what happened and what to do, and the status
// without and with --exit-status.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

// The folder is the one in the NOVRA.CFG that each run starts with, shown with a backslash behind
// it; a case whose setup names another folder has to build its own header.
const std::string kHeader = header_lines("NETMAIL\\");
// The title lines without the Scanning line, for the one run that ends between the two.
const std::string kTitles =
    "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
    "Sets or strips Crash and Hold on unsent *.MSG messages\r\n\r\n";
// What a run writes for the single message it changes: the progress text, then the report line
// over it.
const std::string kCrashed = progress("1") + "CRASHing #1 to 250/10.0\r\n";
// Holds no line end, so a further piece must follow it. It fits the cases here because each of
// them fails on the first message, before a report line is out.
const std::string kNoneAfter = "; no message after the last report line was changed";
const std::string kCheckDisk = "; check the disk (dmesg), then run again\n";
// A whole line of its own. Where NOVRA.CFG is a link it comes before kConfig75, so standard error
// then holds two lines.
const std::string kConfigLink =
    "novra: NOVRA.CFG in the current folder is a symbolic link, which is never followed: put the "
    "file it names in its place, or give that file with --config FILE\n";
const std::string kConfig75 =
    "novra: error 75: NOVRA.CFG in the current folder cannot be read as a text file (a folder, a "
    "pipe, a device, a link that loops, or no descriptor left): make it a regular file, or name "
    "the folder with --netmail DIR\n";

// The cases fill this by position, so a new or moved field means going through every row of the
// table.
struct RunEnd {
  const char* name;
  std::vector<std::string> args;  // without --exit-status
  // Done to NOVRA.CFG ("NETMAIL\r\n") and NETMAIL/1.MSG (to 250/10) before the run.
  std::function<void(MemoryFileSystem&, FaultyFileSystem&)> setup;
  // Compared whole, so a text too many fails the case just as a missing one does.
  std::string out;
  std::string err;
  // The number of messages changed, so 1 after a completed run and 0 where an error came first.
  // Runs refused for an option, a --config file or a lock, and an internal error, give their
  // status here too.
  int dos_code;       // without --exit-status
  // In this table 0 is a completed run, 1 a run that passed messages over, 64 a fault in the
  // command line, 78 one in the configuration or the folder's path, and 74 a failure once the scan
  // is under way.
  int script_status;  // with it
};

// For cases that need no setup. The loop calls setup without a test, and calling an empty
// std::function throws std::bad_function_call.
void nothing(MemoryFileSystem&, FaultyFileSystem&) {}

// Short as typed but too long once written out: 6000 times "1" and a blank is 12000 bytes, 6000
// times "275/1" and a blank is 36000, over the limit of 32767. With fewer nodes the error 14 case
// could stop reaching the limit.
std::vector<std::string> long_command_line() {
  std::vector<std::string> args{"275/100"};
  for (int i = 0; i < 6000; ++i) args.push_back("1");  // each grows by its net
  args.push_back("/C");
  return args;
}

// Each case runs twice, without and with --exit-status, and must give the same two texts both
// times; the status alone may differ.
TEST(RunEnds, EachWayARunEndsIsToldOnStandardErrorWithItsStatus) {
  const RunEnd cases[] = {
      {"completed", {"250/10", "/C"}, nothing, kHeader + kCrashed + end_of_scan() + summary(1), "",
       1, 0},
      {"messages passed over", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         // The false makes this second message read-only, so it is skipped while 1.MSG is still
         // changed. The two 1s expected below differ in meaning: one message changed, and messages
         // passed over.
         fs.add_file("NETMAIL/2.MSG", make_message({}), false);
       },
       kHeader + kCrashed + skipping("2", " DOS Read-Only bit set") + end_of_scan() + summary(1),
       "novra: 1 message was passed over\n", 1, 1},
      {"no arguments", {}, nothing, usage_screen() + summary(0),
       "novra: no addresses and switches on the command line: nothing was scanned; give the "
       "addresses, then the switches (novra 250/10 /C; see novra --help)\n",
       0, 64},
      {"one word", {"250/10"}, nothing, usage_screen() + summary(0),
       "novra: no addresses and switches on the command line: nothing was scanned; give the "
       "addresses, then the switches (novra 250/10 /C; see novra --help)\n",
       0, 64},
      {"a bare node first", {"100", "/C"}, nothing,
       "Command line error\r\n" + kHeader + usage_screen() + summary(0),
       "novra: command line error: 100 has no net before it, so it and everything after it were "
       "dropped and nothing was scanned: write the first address as NET/NODE\n",
       0, 64},
      {"a bare node after the switches", {"250/10", "/C", "300"}, nothing,
       "Command line error\r\n" + kHeader + kCrashed + end_of_scan() + summary(1),
       "novra: address 300 after the switches was dropped: write the addresses first\n", 1, 64},
      {"no action switch", {"250/10", "/F"}, nothing,
       kHeader + progress("1") + "\r\nProcessing file attach messages only\r\n\r\n" +
           end_of_scan() + summary(0),
       "novra: no action switch (/C, /H, /XC or /XH) on the command line: no message is "
       "changed\n",
       0, 64},
      {"a switch conflict", {"250/10", "/XC/H"}, nothing,
       kHeader + progress("1") + "Switch conflict\r\n",
       "novra: switch conflict: /H and /XC cannot go together, so the run stopped at the first "
       "message and changed nothing: give /C or /H alone, or /XC, /XH or /XC/XH alone\n",
       0, 64},
      {"no netmail folder", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) { fs.add_file("NOVRA.CFG", "/srv/nm\r\n"); },
       header_lines("/srv/nm\\") + kNoFiles + summary(0),
       "novra: netmail folder \"/srv/nm\" does not exist: no message is found\n", 0, 78},
      {"14 at 0", long_command_line(), nothing, error_report("14", "0", false),
       "novra: error 14: the command line is longer than 32767 bytes, each bare node written out "
       "with its net: too many addresses for one run; split them over several runs, or use a "
       "pattern (250/ALL, 250/10.ALL)\n",
       0, 64},
      {"14 at 2", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         // Over 32767 bytes by itself, so the run ends before the title lines are out.
         fs.add_file("NOVRA.CFG", std::string(40000, 'x'));
       },
       error_report("14", "2", false),
       "novra: error 14: the netmail folder's path is too long for a DOS text of 32767 bytes: "
       "name the folder by a shorter path\n",
       0, 78},
      {"14 at 2 in the Scanning line", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         // The path alone still fits, with 7 bytes to spare, so the title lines come out; the
         // Scanning line, which adds its own words to the path, is what goes over the limit.
         fs.add_file("NOVRA.CFG", std::string(32760, 'x'));
       },
       kTitles + error_report("14", "2", false),
       "novra: error 14: the netmail folder's path is too long for a DOS text of 32767 bytes: "
       "name the folder by a shorter path\n",
       0, 78},
      {"62 at 2", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) { fs.add_file("NOVRA.CFG", "\r\n"); },
       error_report("62", "2", false),
       "novra: error 62: NOVRA.CFG in the current folder names no folder: its first line must "
       "hold the netmail folder's path, ended by CR LF\n",
       0, 78},
      {"70 at 2", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         faulty.add(fails(FsCall::kOpen, SysErr::kAccessDenied, "NOVRA.CFG"));
       },
       error_report("70", "2", false),
       "novra: error 70: NOVRA.CFG in the current folder may not be read (permission denied): "
       "make it readable for the user NOVRA runs as\n",
       0, 78},
      {"75 at 2", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         // The file has to go first so that a folder can stand under the same name.
         fs.remove("NOVRA.CFG");
         fs.add_folder("NOVRA.CFG");
       },
       error_report("75", "2", false),
       "novra: error 75: NOVRA.CFG in the current folder cannot be read as a text file (a "
       "folder, a pipe, a device, a link that loops, or no descriptor left): make it a regular "
       "file, or name the folder with --netmail DIR\n",
       0, 78},
      // A link in NOVRA.CFG's place (to a file outside, whoever may write the folder made it)
      // is never read through, and never taken for no NOVRA.CFG: it ends the run as a NOVRA.CFG
      // that is no regular file does, said for what it is first. So in any spelling.
      {"75 at 2 for a link", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         fs.remove("NOVRA.CFG");
         // The target is a good configuration that names the real folder: a run that read through
         // the link would change message 1 and fail the case.
         fs.add_file("outside/real.cfg", "NETMAIL\r\n");
         fs.add_link("NOVRA.CFG", "outside/real.cfg");
       },
       error_report("75", "2", false), kConfigLink + kConfig75, 0, 78},
      {"75 at 2 for a link of another spelling", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         fs.remove("NOVRA.CFG");
         fs.add_file("outside/real.cfg", "NETMAIL\r\n");
         // Lower case on purpose: the name is found in any spelling, and the error texts still
         // call it NOVRA.CFG.
         fs.add_link("novra.cfg", "outside/real.cfg");
       },
       error_report("75", "2", false), kConfigLink + kConfig75, 0, 78},
      {"75 at 2 for a link to nothing", {"250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) {
         fs.remove("NOVRA.CFG");
         // The target is never made. A check that follows links would find nothing here and take
         // the file for absent.
         fs.add_link("NOVRA.CFG", "outside/none.cfg");
       },
       error_report("75", "2", false), kConfigLink + kConfig75, 0, 78},
      {"57 at 2 before the title lines", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         // Here the open succeeds and the read fails, which sets this apart from error 70 above.
         // The same error 57 gives 78 here and 74 once the scan has begun.
         faulty.add(fails(FsCall::kRead, SysErr::kIo, "NOVRA.CFG"));
       },
       error_report("57", "2", false),
       "novra: error 57: the disk failed (I/O error) while NOVRA.CFG was read: check the disk "
       "(dmesg), then run again\n",
       0, 78},
      {"57 at 2 in the scan", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         // Fails at the open, after the progress text is out, and is reported at 2; a failure in
         // the read that follows is reported at 1090.
         faulty.add(fails(FsCall::kOpen, SysErr::kIo, "1.MSG"));
       },
       kHeader + progress("1") + error_report("57", "2"),
       "novra: error 57: the disk failed (I/O error) while the netmail folder was listed or a "
       "message opened" + kNoneAfter + kCheckDisk,
       0, 74},
      {"57 at 1090", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         faulty.add(fails(FsCall::kRead, SysErr::kIo, "1.MSG"));
       },
       kHeader + progress("1") + error_report("57", "1090"),
       "novra: error 57: the disk failed (I/O error) while a message's header was read" +
           kNoneAfter + kCheckDisk,
       0, 74},
      {"25 at 1090", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         // The header was read and the write then fails, so the message's state is unknown; it is
         // not counted as changed, and no report line appears.
         faulty.add(fails(FsCall::kWrite, SysErr::kIo, "1.MSG"));
       },
       kHeader + progress("1") + error_report("25", "1090"),
       "novra: error 25: the disk failed (I/O error) while a message's attribute word was "
       "written: that message may or may not hold the new bits" + kNoneAfter + kCheckDisk,
       0, 74},
      {"70 at 1090", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         // Opening to read still works, so the run gets as far as the first message it wants to
         // change.
         faulty.add(every_open_for_writing_fails(SysErr::kReadOnlyFs, "1.MSG"));
       },
       kHeader + progress("1") + error_report("70", "1090"),
       "novra: error 70: the netmail folder is on a read-only file system, so the first message "
       "to change could not be written" + kNoneAfter +
           "; mount it read-write (--dry-run shows what would change)\n",
       0, 74},
      {"the version", {"--version"}, nothing, "novra 1.0.0\n", "", 0, 0},
      {"an option error", {"--crash", "250/10", "/C"}, nothing, "",
       "novra: unknown option --crash (see novra --help)\n", 64, 64},
      {"an unusable --config FILE", {"--config", "gone.cfg", "250/10", "/C"}, nothing, "",
       "novra: cannot use gone.cfg as the configuration: no such file\n", 78, 78},
      {"a --config FILE that is a link", {"--config", "link.cfg", "250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) { fs.add_link("link.cfg", "NOVRA.CFG"); }, "",
       "novra: cannot use link.cfg as the configuration: it is a symbolic link, which is never "
       "followed: give the file it names instead\n",
       78, 78},
      {"a lock that cannot be made", {"--lock", "nowhere/ftn.lock", "250/10", "/C"}, nothing, "",
       "novra: cannot lock nowhere/ftn.lock: no such folder\n", 73, 73},
      {"a lock not had in time", {"--lock", "ftn.lock", "--lock-wait", "0", "250/10", "/C"},
       [](MemoryFileSystem& fs, FaultyFileSystem&) { fs.hold_lock("ftn.lock"); }, "",
       "novra: could not lock ftn.lock within 0 seconds: another program holds it\n", 75, 75},
      {"a fault of the program", {"250/10", "/C"},
       [](MemoryFileSystem&, FaultyFileSystem& faulty) {
         Fault f = fails(FsCall::kOpen, SysErr::kNone, "1.MSG");
         // The hook throws in the middle of the scan, in place of a system error, to show that an
         // exception still ends in one line and a status. The expected output stops at the header,
         // without the progress text.
         f.before = [](const std::string&) { throw std::bad_alloc(); };
         faulty.add(f);
       },
       kHeader, "novra: internal error: std::bad_alloc\n", 70, 70},
  };
  for (const RunEnd& c : cases) {
    for (const bool for_scripts : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (for_scripts ? " --exit-status" : ""));
      // Made anew for each pass, since a run changes 1.MSG and the second pass must meet it
      // unchanged.
      MemoryFileSystem fs;
      fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
      fs.add_file("NETMAIL/1.MSG", make_message({}));
      FaultyFileSystem faulty(fs);
      // Runs after the standard files are in place, because the setups replace or remove them.
      // Changes to files go to fs, failures to the faulty layer around it.
      c.setup(fs, faulty);
      std::vector<std::string> args = c.args;
      // Put in front, as the addresses and switches must stay in the order the case gives them.
      if (for_scripts) args.insert(args.begin(), "--exit-status");
      const RunResult r = run_whole(faulty, args);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.exit_code, for_scripts ? c.script_status : c.dos_code);
      // Checked after every ending, so an error or an exception may not leave a file open either.
      EXPECT_EQ(faulty.open_handles(), 0);
    }
  }
}

}  // namespace
}  // namespace novra
