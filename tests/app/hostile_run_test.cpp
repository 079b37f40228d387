// Whole runs on a busy folder: other programs changing a message between NOVRA's read and its
// write, files that may not be written, text from files with control bytes, signals during a
// change. Each change of another program is the wrapper's rule "the file changes between two
// calls".
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_console.h"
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

const std::string kM17 = "NETMAIL/17.MSG";
const std::string kHeader = header_lines("NETMAIL\\");
const std::string kCrashed = progress("17") + "CRASHing #17 to 250/10.0\r\n";

class BusyFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
    fs.add_file(kM17, make_message({.attr = 0x0100, .text = "Hello\r" + std::string(300, 't')}));
  }

  RunResult run(const Fault& fault, std::vector<std::string> args = {"250/10", "/C"}) {
    FaultyFileSystem faulty(fs);
    faulty.add(fault);
    const RunResult r = run_whole(faulty, args);
    EXPECT_GT(faulty.fired(), 0);
    EXPECT_EQ(fs.open_handles(), 0);
    return r;
  }

  MemoryFileSystem fs;
};

TEST_F(BusyFolderTest, AMessageSentMeanwhileIsLeftAlone) {
  // The second read is the look right before the write.
  const RunResult r =
      run(file_changes_before(FsCall::kRead, 2, "17.MSG", [&](auto&) {
    fs.add_file(kM17, with_attributes(fs.file(kM17), 0x0108));
  }));
  EXPECT_EQ(r.out, kHeader + progress("17") + end_of_scan() + summary(0));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(attribute_of(fs.file(kM17)), 0x0108);  // Sent, as the other program left it
}

TEST_F(BusyFolderTest, AMessageEditedMeanwhileIsDecidedAgainAndKeepsTheEdit) {
  std::string edited;
  const RunResult r = run(file_changes_before(FsCall::kRead, 2, "17.MSG", [&](auto&) {
    edited = fs.file(kM17);
    edited.replace(72, 6, "Edited");  // the subject
    fs.add_file(kM17, edited);
  }));
  EXPECT_EQ(r.out, kHeader + kCrashed + end_of_scan() + summary(1));
  EXPECT_EQ(fs.file(kM17), with_attributes(edited, 0x0102));  // Crash; Local stays
}

TEST_F(BusyFolderTest, AMessageTruncatedMeanwhileIsNotRecreated) {
  const RunResult r =
      run(file_changes_before(FsCall::kRead, 2, "17.MSG", [&](auto&) { fs.add_file(kM17, ""); }));
  EXPECT_EQ(r.out, kHeader + progress("17") + skipping("17", " header incomplete") +
                       end_of_scan() + summary(0));
  EXPECT_EQ(fs.file(kM17), "");
}

TEST_F(BusyFolderTest, AMessageReplacedMeanwhileIsReportedSoAndNotCounted) {
  const std::string replacement = make_message({.attr = 0x0000, .text = "New\r"});
  const RunResult r = run(file_changes_before(FsCall::kWrite, 1, "17.MSG",
                                              [&](auto&) { fs.replace(kM17, replacement); }));
  EXPECT_EQ(r.out, kHeader + progress("17") + skipping("17", " replaced while being updated") +
                       end_of_scan() + summary(0));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(fs.file(kM17), replacement);
}

TEST_F(BusyFolderTest, AMessageThatKeepsChangingIsGivenUp) {
  int edits = 0;
  Fault every_read = file_changes_before(FsCall::kRead, 0, "17.MSG", [&](auto&) {
    std::string bytes = fs.file(kM17);
    bytes[72] = static_cast<char>('A' + edits++);
    fs.add_file(kM17, bytes);
  });
  const auto before = fs.file(kM17);
  const RunResult r = run(every_read);
  EXPECT_EQ(r.out, kHeader + progress("17") +
                       skipping("17", " kept changing while being updated") + end_of_scan() +
                       summary(0));
  EXPECT_EQ(attribute_of(fs.file(kM17)), attribute_of(before));
}

TEST_F(BusyFolderTest, TextAppendedMeanwhileSurvivesAndOnlyTheWordIsWritten) {
  const RunResult r = run(file_changes_before(FsCall::kWrite, 1, "17.MSG",
                                              [&](auto&) { fs.append(kM17, "\x01Via x\r"); }));
  EXPECT_EQ(r.out, kHeader + kCrashed + end_of_scan() + summary(1));
  ASSERT_EQ(fs.writes().size(), 1u);
  EXPECT_EQ(fs.writes()[0].offset, 186);
  EXPECT_EQ(fs.writes()[0].bytes, std::string("\x02\x01", 2));
  EXPECT_TRUE(fs.file(kM17).ends_with("\x01Via x\r"));
}

// Another program changes the message right before the attribute word is written (the
// wrapper's rule puts it after the look again, in the window a real racer needs luck to hit):
// its change stands, a Sent bit is never cleared, a message sent elsewhere never gets Crash, and
// a file cut below its header is never made longer. On the memory file system and on the real
// one of the platform (its shared mapping and its compare-and-swap).
TEST(RacersBeforeTheWrite, NeverHaveTheirChangeUndone) {
  const std::string message = make_message({.attr = 0x0100, .text = "Hello\r" + std::string(300, 't')});
  const std::string readdressed =
      make_message({.node = 11, .attr = 0x0100, .text = "Hello\r" + std::string(300, 't')});
  const struct {
    const char* name;
    std::string now;  // what the other program leaves in 17.MSG
    std::string out;  // after the header lines
  } cases[] = {
      {"Sent set", with_attributes(message, 0x0108), progress("17") + end_of_scan() + summary(0)},
      {"Hold set", with_attributes(message, 0x0300), kCrashed + end_of_scan() + summary(1)},
      {"sent elsewhere", readdressed, progress("17") + end_of_scan() + summary(0)},
      {"cut to nothing", "", progress("17") + skipping("17", " header incomplete") + end_of_scan() +
                                 summary(0)},
      {"cut to 187 bytes", message.substr(0, 187),
       progress("17") + skipping("17", " header incomplete") + end_of_scan() + summary(0)},
      {"cut to 100 bytes", message.substr(0, 100),
       progress("17") + skipping("17", " header incomplete") + end_of_scan() + summary(0)},
  };
  for (const bool real : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (real ? " (real files)" : " (memory)"));
      TempDir dir;
      MemoryFileSystem memory;
      const std::unique_ptr<FileSystem> native = native_file_system(dir.path());
      FileSystem& inner = real ? *native : static_cast<FileSystem&>(memory);
      const auto put = [&](const std::string& bytes) {
        if (real) {
          dir.write("NETMAIL/17.MSG", bytes);
        } else {
          memory.add_file(kM17, bytes);
        }
      };
      const auto read = [&] { return real ? dir.read("NETMAIL/17.MSG") : memory.file(kM17); };
      if (real) {
        dir.write("NOVRA.CFG", "NETMAIL\r\n");
      } else {
        memory.add_file("NOVRA.CFG", "NETMAIL\r\n");
      }
      put(message);
      FaultyFileSystem faulty(inner);
      faulty.add(file_changes_before(FsCall::kWrite, 1, "17.MSG", [&](auto&) { put(c.now); }));
      const RunResult r = run_whole(faulty, {"250/10", "/C"});
      EXPECT_EQ(faulty.fired(), 1);
      EXPECT_EQ(r.out, kHeader + c.out);
      // "Hold set": decided afresh on what the message holds now, Crash replaces that Hold.
      EXPECT_EQ(read(), std::string(c.name) == "Hold set" ? with_attributes(message, 0x0102) : c.now);
    }
  }
}

// Another program rewrites the header in the moment right after the swap has stored the new
// word: a racer that wrote its bytes after NOVRA compared the page and its word (the same as the
// old one) before the swap. The page is looked at once more after the swap; the old word goes
// back where it is still NOVRA's, the other program's word stands where it wrote one, and the
// message is decided afresh on what it holds now.
TEST(RacersRightAfterTheSwap, GetTheMessageDecidedOnTheirHeader) {
  const std::string text = "Hello\r" + std::string(300, 't');
  const std::string message = make_message({.attr = 0x0100, .text = text});
  const std::string to_point = make_point_message({.attr = 0x0100, .text = text}, "5");
  const auto moved_to = [&](int node) {
    // Only the destination fields are written, the word as it stands: the racer's word went in
    // before the swap.
    return [node](std::string& bytes) {
      bytes[166] = static_cast<char>(node);
      bytes[167] = 0;
    };
  };
  const struct {
    const char* name;
    std::string message;
    std::vector<std::string> args;
    std::function<void(std::string&)> change;
    uint16_t attr_after;  // the word the message holds after the run
    int dest_node_after;
    std::string out;  // after the header lines
  } cases[] = {
      {"readdressed elsewhere", message, {"250/10", "/C"}, moved_to(11), 0x0100, 11,
       progress("17") + end_of_scan() + summary(0)},
      {"readdressed to another node selected", message, {"250/ALL", "/C"}, moved_to(12), 0x0102,
       12, progress("17") + "CRASHing #17 to 250/12.0\r\n" + end_of_scan() + summary(1)},
      {"Sent set over NOVRA's word", message, {"250/10", "/C"},
       [](std::string& bytes) { bytes[186] = 0x08; bytes[187] = 0x01; }, 0x0108, 10,
       progress("17") + end_of_scan() + summary(0)},
      {"TOPT point changed", to_point, {"250/10.5", "/C"},
       [](std::string& bytes) { bytes[bytes.find("TOPT 5") + 5] = '6'; }, 0x0100, 10,
       progress("17") + end_of_scan() + summary(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
    fs.add_file(kM17, c.message);
    int changes = 0;
    fs.after_next_swap([&](std::string& bytes) {
      c.change(bytes);
      ++changes;
    });
    std::string expected_after = c.message;
    c.change(expected_after);
    expected_after = with_attributes(expected_after, c.attr_after);
    const RunResult r = run_whole(fs, c.args);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(r.out, kHeader + c.out);
    EXPECT_EQ(fs.file(kM17), expected_after);
    EXPECT_EQ(static_cast<unsigned char>(fs.file(kM17)[166]), c.dest_node_after);
  }
}

TEST_F(BusyFolderTest, AMessageThatMayNotBeWrittenIsNamedOnStandardError) {
  const struct {
    SysErr err;
    std::string why;
  } cases[] = {{SysErr::kAccessDenied, "permission denied"},
               {SysErr::kLocked, "locked by another program"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult r = run(every_open_for_writing_fails(c.err, "17.MSG"));
    EXPECT_EQ(r.out, kHeader + progress("17") + end_of_scan() + summary(0));
    EXPECT_EQ(r.err, "novra: cannot open NETMAIL/17.MSG for writing (" + c.why +
                         "): passed over\nnovra: 1 message was passed over\n");
  }
}

// Another NOVRA run holds the netmail folder: this one waits up to --lock-wait, trying once a
// tick, says so, and gives up without touching a message: the lock-busy status.
TEST_F(BusyFolderTest, AFolderAnotherRunHoldsIsWaitedForThenGivenUp) {
  fs.hold_lock("NETMAIL");
  const auto before = fs.files();
  FakeClock clock;
  const RunResult r = run_whole(fs, {"--lock-wait", "2", "250/10", "/C"}, {.clock = &clock});
  EXPECT_EQ(r.out, kHeader);
  EXPECT_EQ(r.err,
            "novra: another NOVRA run is scanning netmail folder \"NETMAIL\": waiting up to 2 "
            "seconds\nnovra: netmail folder \"NETMAIL\" was not free within 2 seconds: another "
            "NOVRA run is scanning it; nothing was changed\n");
  EXPECT_EQ(r.exit_code, 75);
  EXPECT_EQ(clock.now(), 144u + 36u);  // the title pause, then a try each tick: 2 x 18.2
  EXPECT_EQ(fs.files(), before);
  EXPECT_EQ(fs.open_folders(), 0);
}

// A folder the user may not read (root reads every folder: the real one is tried only as
// another user) is told as a missing one, with the status of a folder error.
TEST_F(BusyFolderTest, AFolderThatMayNotBeReadIsTold) {
  const RunResult r =
      run(first_fails(FsCall::kOpenFolder, SysErr::kAccessDenied), {"--exit-status", "250/10", "/C"});
  EXPECT_EQ(r.out, kHeader + kNoFiles + summary(0));
  EXPECT_EQ(r.err,
            "novra: netmail folder \"NETMAIL\" cannot be read (permission denied): no message "
            "is found\n");
  EXPECT_EQ(r.exit_code, 78);
}

TEST(ControlBytes, TextFromFilesIsShownNeverRaw) {
  MemoryFileSystem fs;
  fs.add_file("NOVRA.CFG", "NET\x1b[2JMAIL\r\n");
  fs.add_file("NET\x1b[2JMAIL/17.MSG", make_point_message({}, "5\x1b]0;owned\x07"));
  const RunResult r = run_whole(fs, {"250/10.ALL", "/H"});
  EXPECT_EQ(r.out, header_lines("NET^[[2JMAIL\\") + progress("17") +
                       " HOLDing #17 for 250/10.5^[]0;owned^G\r\n" + end_of_scan() + summary(1));
}

// A terminal control in its UTF-8 form (a C1 control, a bidirectional override or isolate) from
// a file, a name or an argument is shown escaped in every output mode; a DOS code page byte
// 0x80-0xFF on its own stays as it is.
TEST(ControlBytes, UnicodeTerminalControlsAreShownEscapedInEveryMode) {
  const struct {
    const char* name;
    std::string config;  // NOVRA.CFG, when there is one
    std::string file;    // a message to 250/10, its point in a TOPT line when `point` is set
    std::string point;
    std::vector<std::string> args;
    std::string raw;    // what must not reach the console
    std::string shown;  // what stands there instead
  } cases[] = {
      {"CSI in the folder", "NET\xC2\x9BMAIL\r\n", "NET\xC2\x9BMAIL/17.MSG", "",
       {"250/10", "/C"}, "\xC2\x9B", "Scanning NET<U+009B>MAIL\\ ..."},
      {"a right-to-left override in a TOPT point", "NET\r\n", "NET/17.MSG", "5\xE2\x80\xAE",
       {"250/10.ALL", "/H"}, "\xE2\x80\xAE", "250/10.5<U+202E>"},
      {"an isolate in a message's name", "NET\r\n", "NET/1\xE2\x81\xA6.MSG", "",
       {"250/10", "/C"}, "\xE2\x81\xA6", "CRASHing #1<U+2066> to 250/10.0"},
      {"OSC in the configuration named", "", "", "", {"--config", "N\xC2\x9D.CFG", "250/10", "/C"},
       "\xC2\x9D", "cannot use N<U+009D>.CFG as the configuration"},
      {"a pop of the direction in a switch", "NET\r\n", "NET/17.MSG", "",
       {"250/10", "/C/\xE2\x80\xAC"}, "\xE2\x80\xAC", "unknown switch /<U+202C>"},
      {"CSI in an option", "", "", "", {"--lock\xC2\x9B", "250/10", "/C"}, "\xC2\x9B",
       "unknown option --lock<U+009B>"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"", "--plain", "--quiet"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      MemoryFileSystem fs;
      if (!c.config.empty()) fs.add_file("NOVRA.CFG", c.config);
      if (!c.file.empty()) {
        fs.add_file(c.file, c.point.empty() ? make_message({}) : make_point_message({}, c.point));
      }
      std::vector<std::string> args = c.args;
      if (*mode != '\0') args.insert(args.begin(), mode);
      const RunResult r = run_whole(fs, args);
      const std::string console = r.out + r.err;
      EXPECT_EQ(console.find(c.raw), std::string::npos) << console;
      // --quiet leaves out the header lines.
      if (std::string(mode) != "--quiet" || !c.shown.starts_with("Scanning")) {
        EXPECT_NE(console.find(c.shown), std::string::npos) << console;
      }
    }
  }
}

TEST(ControlBytes, DosCodePageBytesStayAsTheyAre) {
  MemoryFileSystem fs;
  fs.add_file("NOVRA.CFG", "N\x9B\xC2T\xE2\x80\r\n");
  fs.add_file("N\x9B\xC2T\xE2\x80/17.MSG", make_point_message({}, "5\xC2\xA0\xE2\x80\xAF"));
  const RunResult r = run_whole(fs, {"250/10.ALL", "/H"});
  EXPECT_EQ(r.out, header_lines("N\x9B\xC2T\xE2\x80\\") + progress("17") +
                       " HOLDing #17 for 250/10.5\xC2\xA0\xE2\x80\xAF\r\n" + end_of_scan() +
                       summary(1));
}

// A signal that ends the run waits while a header is written, the file closed and the report
// line made: it is let through once the line is out (a console that blocks on it is given about
// a second, see SignalsAtAnyMoment).
TEST(Signals, AreHeldFromTheWriteToTheReportLine) {
  MemoryFileSystem fs;
  fs.add_file("17.MSG", make_message({}));
  fs.add_file("18.MSG", make_message({.node = 11}));
  FaultyFileSystem faulty(fs);
  FakeSignals signals;
  faulty.add(file_changes_before(FsCall::kWrite, 0, "",
                                 [&](auto&) { EXPECT_TRUE(signals.held()) << "a write unheld"; }));
  faulty.add(file_changes_before(FsCall::kClose, 0, "17.MSG",
                                 [&](auto&) { EXPECT_TRUE(signals.held()) << "a close unheld"; }));
  FakeConsole console;
  std::string out_at_release;
  signals.on_release([&] { out_at_release = console.out(); });
  EXPECT_EQ(run_whole(faulty, {"250/10", "/C"}, {.console = &console, .signals = &signals}).exit_code,
            1);
  EXPECT_EQ(signals.holds(), 1);
  EXPECT_FALSE(signals.held());
  EXPECT_TRUE(out_at_release.ends_with(progress("17") + "CRASHing #17 to 250/10.0\r\n"))
      << out_at_release;
  EXPECT_TRUE(console.out().ends_with("CRASHing #17 to 250/10.0\r\n" + progress("18") +
                                      end_of_scan() + summary(1)));
}

// A signal at any moment of a folder run, in every mode and on a terminal or a pipe: before every
// file system call and every console write in turn. Where the run would end (at once, when
// nothing is held or pending; else where the signals are let through) every message changed on
// disk has its line on the console, and every line its change.
TEST(Signals, AtAnyMomentEveryChangeMadeHasItsLine) {
  struct Mode {
    const char* option;
    bool pipe;
  };
  for (const Mode mode : {Mode{"", false}, Mode{"", true}, Mode{"--plain", true},
                          Mode{"--quiet", true}}) {
    SCOPED_TRACE(std::string(mode.option) + (mode.pipe ? " to a pipe" : " to a terminal"));
    std::vector<std::string> args = {"250/10", "/C"};
    if (*mode.option != 0) args.insert(args.begin(), mode.option);
    int moments = 0;
    for (int moment = 1; moments == 0 || moment <= moments; ++moment) {
      SCOPED_TRACE(moment);
      MemoryFileSystem fs;
      for (const int n : {1, 2, 3, 4}) {
        fs.add_file(std::to_string(n) + ".MSG", make_message({.node = n == 3 ? 11 : 10}));
      }
      const auto originals = fs.files();
      FakeConsole console;
      if (mode.pipe) console.be_a_pipe();
      FakeSignals signals;
      std::optional<std::string> seen;  // what the console holds where the run ends
      std::string changed;              // the messages changed then, as their numbers
      const auto end_here = [&] {
        if (seen) return;
        seen = console.out();
        for (const auto& [path, bytes] : fs.files()) {
          if (bytes != originals.at(path)) changed += path.substr(0, path.find('.')) + " ";
        }
      };
      int events = 0;
      const auto event = [&] {
        if (++events != moment) return;
        if (!signals.arrive()) end_here();
      };
      signals.on_release([&] {
        if (signals.waiting()) end_here();
      });
      console.on_write(event);
      FaultyFileSystem faulty(fs);
      faulty.add(file_changes_before(FsCall::kAny, 0, "", [&](const std::string&) { event(); }));
      (void)run_whole(faulty, args, {.console = &console, .signals = &signals});
      if (moments == 0) moments = events;
      if (!seen) continue;  // the moment came after the run's last call
      std::string reported;
      for (const int n : {1, 2, 3, 4}) {
        if (seen->find("CRASHing #" + std::to_string(n) + " ") != std::string::npos) {
          reported += std::to_string(n) + " ";
        }
      }
      EXPECT_EQ(reported, changed) << *seen;
    }
    EXPECT_GT(moments, 20);
  }
}

}  // namespace
}  // namespace novra
