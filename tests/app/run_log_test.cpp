// The run's log (--log FILE): its lines in binkd's form, what reaches it in every mode, and a log
// name that an attacker made into something else than a file.
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/faulty_file_system.h"
#include "support/jam_base.h"
#include "support/fake_signals.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/packets.h"
#include "support/whole_run.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <fstream>
#include <sstream>

#include "support/native_platform.h"
#include "support/temp_dir.h"
#endif

namespace novra {
namespace {

TEST(RunLog, LinesHaveBinkdsForm) {
  const struct {
    LogLevel level;
    LocalTime time;
    uint32_t process;
    std::string text;
    std::string line;
  } cases[] = {
      {LogLevel::kEvent, {22, 30, 1, 99, 31, 12}, 1234, "CRASHing #17 to 2:250/10.0",
       "+ 31 Dec 22:30:01 [1234] CRASHing #17 to 2:250/10.0\n"},
      // The day of the month in two digits, as binkd writes it; every month's English name.
      {LogLevel::kNote, {3, 4, 5, 0, 1, 1}, 7, "x", "- 01 Jan 03:04:05 [7] x\n"},
      {LogLevel::kWarning, {0, 0, 0, 0, 9, 6}, 4294967295u, "x",
       "? 09 Jun 00:00:00 [4294967295] x\n"},
      {LogLevel::kError, {23, 59, 59, 0, 28, 2}, 1, "x", "! 28 Feb 23:59:59 [1] x\n"},
      // Bells and the blanks a console line is aligned with are left out.
      {LogLevel::kWarning, {12, 0, 0, 0, 1, 1}, 1, "\aSkipping #2 DOS Read-Only bit set",
       "? 01 Jan 12:00:00 [1] Skipping #2 DOS Read-Only bit set\n"},
      {LogLevel::kEvent, {12, 0, 0, 0, 1, 1}, 1, " HOLDing #17 for 250/10.0",
       "+ 01 Jan 12:00:00 [1] HOLDing #17 for 250/10.0\n"},
      // A name's line feed or terminal controls cannot start a line of their own or move the
      // terminal that shows the log.
      {LogLevel::kWarning, {12, 0, 0, 0, 1, 1}, 1, "a\nb\r\x1b[2J\xE2\x80\xAE",
       "? 01 Jan 12:00:00 [1] a^Jb^M^[[2J<U+202E>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(log_line(c.level, c.time, c.process, c.text), c.line);
  }
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(log_line(LogLevel::kNote, {0, 0, 0, 0, 15, month}, 1, "x").substr(0, 11),
              std::string("- 15 ") + months[month - 1] + " 00");
  }
}

// A folder with a message changed, one passed over and a diagnostic of the command line.
MemoryFileSystem netmail() {
  MemoryFileSystem fs;
  fs.add_file("netmail/1.MSG", make_message({}));
  fs.add_file("netmail/2.MSG", make_message({}), false);  // read-only: passed over
  return fs;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const std::vector<std::string> kRun = {"--netmail", "netmail", "--no-pause", "250/10", "/C/Z"};

std::string begin(const std::vector<std::string>& args) {
  std::string line = "\n+ 01 Jan 12:00:00 [4242] BEGIN, novra 1.0.0";
  for (const std::string& arg : args) line += " " + arg;
  return line + "\n";
}

// The lines of the run of kRun, after its BEGIN line: its diagnostics as standard error has
// them (under --quiet the count of messages passed over names them).
std::string logged(bool quiet) {
  return std::string(
             "? 01 Jan 12:00:00 [4242] unknown switch /Z: it holds none of the switches /C /H "
             "/XC /XH /F, so it does nothing\n"
             "+ 01 Jan 12:00:00 [4242] CRASHing #1 to 250/10.0\n"
             "? 01 Jan 12:00:00 [4242] Skipping #2 DOS Read-Only bit set\n"
             "? 01 Jan 12:00:00 [4242] 1 message was passed over") +
         (quiet ? ": #2" : "") +
         "\n"
         "- 01 Jan 12:00:00 [4242] Messages modified - 1\n"
         "- 01 Jan 12:00:00 [4242] Elapsed Time      - 00:00:00\n";
}

TEST(LogRun, TheLogHasTheSameLinesInEveryModeAndTheConsoleIsAsWithoutIt) {
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {}, {"-q"}, {"--plain"}, {"-q", "--plain"}, {"--exit-status"}}) {
    const std::vector<std::string> args = with(kRun, mode);
    SCOPED_TRACE(testing::PrintToString(args));
    MemoryFileSystem without_log = netmail();
    const RunResult plain_run = run_whole(without_log, args);
    MemoryFileSystem fs = netmail();
    const std::vector<std::string> logged_args = with({"--log", "novra.log"}, args);
    const RunResult r = run_whole(fs, logged_args);
    EXPECT_EQ(r.out, plain_run.out);
    EXPECT_EQ(r.err, plain_run.err);
    EXPECT_EQ(r.exit_code, plain_run.exit_code);
    const std::string status = std::to_string(r.exit_code);
    const bool quiet = std::find(mode.begin(), mode.end(), "-q") != mode.end();
    EXPECT_EQ(fs.file("novra.log"), begin(logged_args) + logged(quiet) +
                                        "+ 01 Jan 12:00:00 [4242] END, exit status " + status +
                                        "\n");
    EXPECT_EQ(fs.file("netmail/1.MSG"), without_log.file("netmail/1.MSG"));
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

// A run of a netmail folder and the outbound: the lines of both stores reach the log, the
// node's as the messages', and the console is as without the log.
TEST(LogRun, ACombinedRunLogsTheLinesOfBothStores) {
  const std::string packet = make_packet({"one\r"});
  const auto node_with_mail = [&] {
    MemoryFileSystem fs;
    fs.add_file("nm/17.MSG", make_message({.net = 250, .node = 2}));
    fs.add_file("outb/00fa0002.out", packet);
    fs.add_file("outb/00fa0003.out", packet);
    fs.add_file("outb/00fa0003.bsy", "16800\n");  // binkd's session with 250/3
    return fs;
  };
  for (const std::vector<std::string>& mode :
       std::vector<std::vector<std::string>>{{}, {"-q", "--exit-status"}}) {
    const std::vector<std::string> args = with({"--netmail", "nm", "--outbound", "outb", "--zone",
                                                "2", "--no-pause", "250/ALL", "/C"},
                                               mode);
    SCOPED_TRACE(testing::PrintToString(args));
    MemoryFileSystem without_log = node_with_mail();
    const RunResult plain_run = run_whole(without_log, args);
    MemoryFileSystem fs = node_with_mail();
    const std::vector<std::string> logged_args = with({"--log", "novra.log"}, args);
    const RunResult r = run_whole(fs, logged_args);
    EXPECT_EQ(r.out, plain_run.out);
    EXPECT_EQ(r.err, plain_run.err);
    EXPECT_EQ(r.exit_code, plain_run.exit_code);
    const bool quiet = !mode.empty();
    EXPECT_EQ(fs.file("novra.log"),
              begin(logged_args) +
                  "+ 01 Jan 12:00:00 [4242] CRASHing #17 to 250/2.0\n"
                  "+ 01 Jan 12:00:00 [4242] CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                  std::to_string(packet.size()) +
                  " bytes, 0 listed files\n"
                  "? 01 Jan 12:00:00 [4242] Skipping 2:250/3.0: 00fa0003.bsy says another program "
                  "works with the node\n"
                  "? 01 Jan 12:00:00 [4242] 1 node was passed over" +
                  (quiet ? ": 2:250/3.0" : "") +
                  "\n"
                  "- 01 Jan 12:00:00 [4242] Messages modified - 1\n"
                  "- 01 Jan 12:00:00 [4242] Nodes modified    - 1\n"
                  "- 01 Jan 12:00:00 [4242] Elapsed Time      - 00:00:00\n"
                  "+ 01 Jan 12:00:00 [4242] END, exit status " +
                  std::to_string(r.exit_code) + "\n");
  }
}

// A JAM base's report lines, made of their parts as the console's are, each whole in the log;
// on a terminal and on a pipe, where the lines of printable ASCII are kept without the
// writer's general steps.
TEST(LogRun, AJamRunLogsEachReportLineWhole) {
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a terminal");
    JamBaseFields fields;
    JamMessageFields other;
    other.destination = "2:250/3";
    fields.messages = {JamMessageFields{}, other, JamMessageFields{}};
    const JamBase base = build_jam_base(fields);
    MemoryFileSystem fs;
    for (const auto& [name, bytes] : base.files("netmail")) fs.add_file(name, bytes);
    FakeConsole console;
    if (pipe) console.be_a_pipe();
    const RunResult r = run_whole(
        fs, {"--log", "novra.log", "-q", "--no-pause", "--jam", "netmail", "250/2", "/H"},
        {.console = &console});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(fs.file("novra.log"),
              begin({"--log", "novra.log", "-q", "--no-pause", "--jam", "netmail", "250/2",
                     "/H"}) +
                  "+ 01 Jan 12:00:00 [4242] HOLDing #1 for 2:250/2.0\n"
                  "+ 01 Jan 12:00:00 [4242] HOLDing #3 for 2:250/2.0\n"
                  "- 01 Jan 12:00:00 [4242] Messages modified - 2\n"
                  "- 01 Jan 12:00:00 [4242] Elapsed Time      - 00:00:00\n"
                  "+ 01 Jan 12:00:00 [4242] END, exit status 2\n");
  }
}

TEST(LogRun, EachRunAppendsAfterABlankLineWithItsOwnProcessId) {
  MemoryFileSystem fs;
  fs.add_file("log/novra.log", "an older line\n");
  fs.add_folder("netmail");
  FakeProcesses processes(100);
  const std::vector<std::string> args = {"--log", "log/novra.log", "--netmail", "netmail",
                                         "--no-pause", "250/10", "/C"};
  (void)run_whole(fs, args, {.processes = &processes});
  processes.set_own_id(101);
  FakeClock later(0, {9, 5, 0, 0, 2, 1});
  (void)run_whole(fs, args, {.clock = &later, .processes = &processes});
  const std::string run =
      " BEGIN, novra 1.0.0 --log log/novra.log --netmail netmail --no-pause 250/10 /C\n";
  EXPECT_EQ(fs.file("log/novra.log"),
            "an older line\n"
            "\n+ 01 Jan 12:00:00 [100]" + run +
            "- 01 Jan 12:00:00 [100] Messages modified - 0\n"
            "- 01 Jan 12:00:00 [100] Elapsed Time      - 00:00:00\n"
            "+ 01 Jan 12:00:00 [100] END, exit status 0\n"
            "\n+ 02 Jan 09:05:00 [101]" + run +
            "- 02 Jan 09:05:00 [101] Messages modified - 0\n"
            "- 02 Jan 09:05:00 [101] Elapsed Time      - 00:00:00\n"
            "+ 02 Jan 09:05:00 [101] END, exit status 0\n");
}

TEST(LogRun, ErrorsAndTheErrorReportAreErrorLines) {
  MemoryFileSystem fs;
  fs.add_file("NOVRA.CFG", "");  // names no folder: the error report
  const RunResult r = run_whole(fs, {"--log", "novra.log", "--exit-status", "250/10", "/C"});
  EXPECT_EQ(r.exit_code, 78);
  const std::string log = fs.file("novra.log");
  EXPECT_NE(log.find("\n! 01 Jan 12:00:00 [4242] Unexpected Error  62 at  2\n! 01 Jan 12:00:00 "
                     "[4242] error 62: NOVRA.CFG in the current folder names no folder"),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("+ 01 Jan 12:00:00 [4242] END, exit status 78\n")) << log;
}

// A signal that waited for a change ends the run once the change's line is out: the log's last
// line of the run says so, after that line.
TEST(LogRun, ARunEndedByASignalThatWaitedEndsItsLogSo) {
  MemoryFileSystem memory;
  memory.add_file("17.MSG", make_message({}));
  memory.add_file("18.MSG", make_message({}));
  FaultyFileSystem fs(memory);
  FakeSignals signals;
  fs.add(file_changes_before(FsCall::kWrite, 1, "17.MSG", [&](auto&) { signals.arrive(); }));
  std::string logged_at_end;
  signals.on_release([&] {
    if (signals.waiting()) logged_at_end = memory.file("novra.log");
  });
  (void)run_whole(fs, {"--log", "novra.log", "--no-pause", "250/10", "/C"},
                  {.signals = &signals});
  EXPECT_EQ(signals.ended(), 1);
  EXPECT_TRUE(logged_at_end.ends_with("+ 01 Jan 12:00:00 [4242] CRASHing #17 to 250/10.0\n"
                                      "! 01 Jan 12:00:00 [4242] END, ended by a signal\n"))
      << logged_at_end;
}

// What the name of the log is made into by someone who may write its folder, or by mistake: it
// is never opened through a link, never waited on, and never written unless it is a file. The
// run says so in one line and is otherwise the run without a log.
TEST(LogRun, ALogThatIsNoFileIsOneLineOnStandardErrorAndTheRunGoesOn) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> make;
    const char* why;
  } cases[] = {
      {"a link to another file",
       [](MemoryFileSystem& fs) { fs.add_link("novra.log", "etc/passwd"); },
       "it is a symbolic link"},
      {"a link to a file not there yet",
       [](MemoryFileSystem& fs) { fs.add_link("novra.log", "etc/nologin"); },
       "it is a symbolic link"},
      {"a pipe", [](MemoryFileSystem& fs) { fs.add_special("novra.log", EntryKind::kOther); },
       "it is no regular file"},
      {"a folder", [](MemoryFileSystem& fs) { fs.add_folder("novra.log"); }, "it is a folder"},
      // Someone who may write the log's folder names another file the log's name.
      {"a hard link to another file",
       [](MemoryFileSystem& fs) {
         ASSERT_EQ(fs.link_in(kNoFolder, "etc/passwd", "novra.log"), SysErr::kNone);
       },
       "it is a hard link: the file has other names as well"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem without_log = netmail();
    const RunResult plain_run = run_whole(without_log, kRun);
    MemoryFileSystem fs = netmail();
    fs.add_file("etc/passwd", "root:x:0:0\n");
    c.make(fs);
    const auto before = fs.files();
    const RunResult r = run_whole(fs, with({"--log", "novra.log"}, kRun));
    EXPECT_EQ(r.out, plain_run.out);
    EXPECT_EQ(r.err, std::string("novra: cannot log to novra.log (") + c.why +
                         "): the run goes on without a log\n" + plain_run.err);
    EXPECT_EQ(r.exit_code, plain_run.exit_code);
    EXPECT_FALSE(fs.exists("etc/nologin"));
    EXPECT_EQ(fs.file("etc/passwd"), "root:x:0:0\n");
    auto after = fs.files();
    after.erase("netmail/1.MSG");
    auto expected = before;
    expected.erase("netmail/1.MSG");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(fs.open_handles(), 0);
  }
  MemoryFileSystem fs = netmail();
  const RunResult r = run_whole(fs, with({"--log", "no/such/novra.log"}, kRun));
  EXPECT_TRUE(r.err.starts_with(
      "novra: cannot log to no/such/novra.log (no such folder): the run goes on without a log\n"));
}

// The name looked at is a file, and another program puts a pipe or a link in its place before
// the open: what was opened is judged, never the name.
TEST(LogRun, ALogMadeIntoAPipeOrALinkJustBeforeItsOpenIsRefused) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> change;
    const char* why;
  } cases[] = {
      {"a pipe", [](MemoryFileSystem& fs) { fs.add_special("novra.log", EntryKind::kOther); },
       "it is no regular file"},
      {"a link", [](MemoryFileSystem& fs) {
         (void)fs.remove("novra.log");
         fs.add_link("novra.log", "etc/passwd");
       },
       "it is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory = netmail();
    memory.add_file("novra.log", "");
    memory.add_file("etc/passwd", "root:x:0:0\n");
    FaultyFileSystem fs(memory);
    Fault change;
    change.call = FsCall::kOpen;
    change.path = "novra.log";
    change.before = [&](const std::string&) { c.change(memory); };
    fs.add(change);
    const RunResult r = run_whole(fs, with({"--log", "novra.log"}, kRun));
    EXPECT_TRUE(r.err.starts_with(std::string("novra: cannot log to novra.log (") + c.why +
                                  "): the run goes on without a log\n"))
        << r.err;
    EXPECT_EQ(memory.file("etc/passwd"), "root:x:0:0\n");
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

TEST(LogRun, ALogThatFailsAWriteIsSaidOnceAndTheRunGoesOnWithItsStatus) {
  const struct {
    const char* name;
    Fault fault;
    std::string logged;  // what the log holds after the run
  } cases[] = {
      {"the disk fills up", first_fails(FsCall::kWrite, SysErr::kNoSpace, "novra.log"), ""},
      {"at the third line", [] {
         Fault f = first_fails(FsCall::kWrite, SysErr::kIo, "novra.log");
         f.nth = 3;
         return f;
       }(),
       begin(with({"--log", "novra.log", "--exit-status"}, kRun)) +
           logged(false).substr(0, logged(false).find('\n') + 1)},
      {"in the middle of a line", short_write("novra.log", 5), "\n+ 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem without_log = netmail();
    const RunResult plain_run = run_whole(without_log, with({"--exit-status"}, kRun));
    MemoryFileSystem memory = netmail();
    FaultyFileSystem fs(memory);
    fs.add(c.fault);
    const RunResult r = run_whole(fs, with({"--log", "novra.log", "--exit-status"}, kRun));
    EXPECT_EQ(r.out, plain_run.out);
    EXPECT_EQ(r.exit_code, plain_run.exit_code);
    const std::string said = "novra: cannot write to the log novra.log (";
    const std::size_t at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
    const std::size_t end = r.err.find('\n', at) + 1;
    EXPECT_EQ(r.err.substr(0, at) + r.err.substr(end), plain_run.err);
    EXPECT_EQ(memory.file("novra.log"), c.logged);
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

#ifndef _WIN32
// The same on the real file system: a link to a file or to no file, a FIFO that nobody reads or
// one that a program reads, a folder and a device are each refused in one line, and the run is
// the run without a log.
TEST(LogRun, OnTheRealFileSystemOnlyARegularFileIsEverALog) {
  TempDir dir;
  dir.make_folder("netmail");
  dir.write("passwd", "root:x:0:0\n");
  ASSERT_EQ(symlink(dir.at("passwd").c_str(), dir.at("to-file.log").c_str()), 0);
  ASSERT_EQ(symlink(dir.at("nologin").c_str(), dir.at("to-nothing.log").c_str()), 0);
  ASSERT_EQ(link(dir.at("passwd").c_str(), dir.at("hard.log").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.at("fifo.log").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(dir.at("read-fifo.log").c_str(), 0644), 0);
  const int reader = ::open(dir.at("read-fifo.log").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  dir.make_folder("folder.log");
  const std::unique_ptr<FileSystem> files = native_file_system(dir.path());
  const std::vector<std::string> run = {"--netmail", "netmail", "--no-pause", "250/10", "/C"};
  const RunResult plain_run = run_whole(*files, run);
  const struct {
    std::string log;
    const char* why;
  } cases[] = {
      {"to-file.log", "it is a symbolic link"},   {"to-nothing.log", "it is a symbolic link"},
      {"fifo.log", "it is no regular file"},      {"read-fifo.log", "it is no regular file"},
      {"folder.log", "it is a folder"},           {"/dev/null", "it is no regular file"},
      {"hard.log", "it is a hard link: the file has other names as well"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const RunResult r = run_whole(*files, with({"--log", c.log}, run));
    EXPECT_EQ(r.out, plain_run.out);
    EXPECT_EQ(r.err, "novra: cannot log to " + c.log + " (" + c.why +
                         "): the run goes on without a log\n" + plain_run.err);
    EXPECT_EQ(r.exit_code, plain_run.exit_code);
  }
  EXPECT_EQ(dir.read("passwd"), "root:x:0:0\n");
  EXPECT_FALSE(std::filesystem::exists(dir.at("nologin")));
  ::close(reader);
  // A file, at last.
  const RunResult r = run_whole(*files, with({"--log", "novra.log"}, run));
  EXPECT_EQ(r.err, plain_run.err);
  EXPECT_TRUE(dir.read("novra.log").starts_with("\n+ ")) << dir.read("novra.log");
}
#endif

#ifndef _WIN32
// Runs that log at the same time, each its lines in one write at the file's end: every line is
// whole and in its run's order, whatever the processes' turns.
TEST(LogRun, RunsLoggingAtTheSameTimeNeverMixTheirLines) {
  TempDir dir;
  constexpr int kRuns = 4;
  constexpr int kLines = 400;
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::unique_ptr<FileSystem> files = native_file_system(dir.path());
      FakeClock clock;
      RunLog log(*files, clock, static_cast<uint32_t>(run));
      if (log.open("novra.log")) _exit(1);
      for (int line = 0; line < kLines; ++line) {
        const std::string text = "line " + std::to_string(line) + " " + std::string(200, 'a' + run);
        if (log.write(LogLevel::kEvent, text, line == 0) != SysErr::kNone) _exit(2);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(dir.at("novra.log"), std::ios::binary);
  std::string line;
  int next[kRuns] = {};
  int blank = 0;
  while (std::getline(in, line)) {
    if (line.empty()) {
      ++blank;
      continue;
    }
    ASSERT_TRUE(line.starts_with("+ 01 Jan 12:00:00 [")) << line;
    const int run = line[19] - '0';
    ASSERT_TRUE(run >= 0 && run < kRuns) << line;
    EXPECT_EQ(line, "+ 01 Jan 12:00:00 [" + std::to_string(run) + "] line " +
                        std::to_string(next[run]) + " " + std::string(200, 'a' + run));
    ++next[run];
  }
  EXPECT_EQ(blank, kRuns);
  for (int run = 0; run < kRuns; ++run) EXPECT_EQ(next[run], kLines);
}
#endif

}  // namespace
}  // namespace novra
