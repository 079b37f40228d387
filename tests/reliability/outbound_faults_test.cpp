// A flavour change in the outbound stopped at every step: by a kill -9 in each call that changes
// a file (a write stopped halfway), and by an error of each call of the run. Whatever is left,
// no message and no flow line is lost and none is in two files the mailer sends; the next run
// completes the change, and every message and line is then in exactly one file of the flavour
// asked for, with no flag or private file left.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bso/busy_flag.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/outbound_files.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

const std::vector<std::string> kArgs = {"--outbound", "outb", "--zone", "2", "--no-pause",
                                        "250/ALL", "/C"};

// Two nodes: 250/2 with normal, hold and crash packets and two flow files to merge, 250/3 with
// a packet and a flow file that only move.
void fill(MemoryFileSystem& fs) {
  fs.add_file("outb/00fa0002.out", make_packet({"m1\r", "m2\r"}));
  fs.add_file("outb/00fa0002.hut", make_packet({"m3\r"}));
  fs.add_file("outb/00fa0002.cut", make_packet({"m4\r"}));
  fs.add_file("outb/00fa0002.flo", "^/f/l1\n/f/l2\n");
  fs.add_file("outb/00fa0002.clo", "/f/l2\n/f/l3\n");
  fs.add_file("outb/00fa0003.out", make_packet({"m5\r"}));
  fs.add_file("outb/00fa0003.hlo", "/f/l4\n");
}
const std::vector<std::string> kMessages = {"m1\r", "m2\r", "m3\r", "m4\r", "m5\r"};
const std::vector<std::string> kLines = {"^/f/l1", "/f/l2", "/f/l3", "/f/l4"};

// How often each message and line is in the files the mailer would send.
std::map<std::string, int> sent_counts(const std::map<std::string, std::string>& files) {
  std::map<std::string, int> sent;
  for (const std::vector<std::string>* texts : {&kMessages, &kLines}) {
    for (const std::string& text : *texts) {
      for (const auto& [path, bytes] : files) {
        if (sendable(path)) sent[text] += occurrences(bytes, text + (texts == &kLines ? "\n" : ""));
      }
    }
  }
  return sent;
}

// What any moment may leave: each message and line somewhere, and in no more sendable files
// than before (the line in both flow files of 250/2 was there twice from the start).
std::string check_safe(const std::map<std::string, std::string>& files) {
  MemoryFileSystem start;
  fill(start);
  const std::map<std::string, int> before = sent_counts(start.files());
  const std::map<std::string, int> now = sent_counts(files);
  for (const std::vector<std::string>* texts : {&kMessages, &kLines}) {
    for (const std::string& text : *texts) {
      int anywhere = 0;
      for (const auto& [path, bytes] : files) {
        anywhere += occurrences(bytes, text + (texts == &kLines ? "\n" : ""));
      }
      if (anywhere == 0) return text + " is lost";
      if (now.at(text) > before.at(text)) return text + " would be sent twice";
    }
  }
  return "";
}

// What a completed change leaves: every message once in 250/2's or 250/3's .cut, every line once
// in a .clo, nothing else.
std::string check_done(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [path, bytes] : files) names.push_back(path);
  const std::vector<std::string> expected = {"outb/00fa0002.clo", "outb/00fa0002.cut",
                                             "outb/00fa0003.clo", "outb/00fa0003.cut"};
  if (names != expected) {
    std::string all;
    for (const std::string& n : names) all += n + " ";
    return "files: " + all;
  }
  std::vector<std::string> texts;
  for (const char* cut : {"outb/00fa0002.cut", "outb/00fa0003.cut"}) {
    const std::vector<std::string> in = message_texts(files.at(cut));
    if (in.empty()) return std::string(cut) + " is no whole packet";
    texts.insert(texts.end(), in.begin(), in.end());
  }
  std::sort(texts.begin(), texts.end());
  if (texts != kMessages) return "the messages are not each there once";
  for (const std::string& line : kLines) {
    int n = 0;
    for (const char* clo : {"outb/00fa0002.clo", "outb/00fa0003.clo"}) {
      n += occurrences(files.at(clo), line + "\n");
    }
    if (n != 1) return line + " is listed " + std::to_string(n) + " times";
  }
  return "";
}

// The next run, as another process: the one before is dead.
void run_again(MemoryFileSystem& fs, uint32_t pid) {
  FakeClock clock;
  FakeProcesses processes(pid);
  const int open_before = fs.open_handles();  // a killed run's handles, which its end closes
  const RunResult r = run_whole(fs, kArgs, {.clock = &clock, .processes = &processes});
  EXPECT_EQ(fs.open_handles(), open_before);
  EXPECT_EQ(r.err, "") << r.out;
}

int changes_of_a_clean_run() {
  MemoryFileSystem fs;
  fill(fs);
  FaultyFileSystem counted(fs);
  (void)run_whole(counted, kArgs);
  EXPECT_EQ(check_done(fs.files()), "");
  return counted.changes();
}

TEST(OutboundKill, AtEveryChangeNothingIsLostAndTheNextRunCompletes) {
  const int changes = changes_of_a_clean_run();
  ASSERT_GT(changes, 20);
  for (int n = 1; n <= changes; ++n) {
    SCOPED_TRACE(n);
    MemoryFileSystem fs;
    fill(fs);
    FaultyFileSystem killing(fs);
    killing.kill_at(n);
    (void)run_whole(killing, kArgs);
    ASSERT_TRUE(killing.killed());
    EXPECT_EQ(check_safe(fs.files()), "");
    run_again(fs, 5000);
    EXPECT_EQ(check_done(fs.files()), "");
    // A third run finds nothing to do.
    FakeClock clock;
    FakeProcesses processes(5001);
    const auto before = fs.files();
    const RunResult third = run_whole(fs, kArgs, {.clock = &clock, .processes = &processes});
    EXPECT_EQ(third.exit_code, 0);
    EXPECT_EQ(fs.files(), before);
  }
}

// The first run killed at every change, then the run that completes its step killed at every
// one of its own changes (in the middle of cutting back or appending a half-done merge too):
// each moment is safe, and a third run completes.
TEST(OutboundKill, TwiceInARowTheThirdRunCompletes) {
  const auto killed_at = [](MemoryFileSystem& fs, int nth, uint32_t pid) {
    FaultyFileSystem killing(fs);
    killing.kill_at(nth);
    FakeClock clock;
    FakeProcesses processes(pid);
    (void)run_whole(killing, kArgs, {.clock = &clock, .processes = &processes});
    return killing.killed();
  };
  const int changes = changes_of_a_clean_run();
  for (int n = 1; n <= changes; ++n) {
    // The second run is killed at each of its changes until one gets through them all.
    for (int m = 1;; ++m) {
      SCOPED_TRACE(std::to_string(n) + "," + std::to_string(m));
      MemoryFileSystem fs;
      fill(fs);
      ASSERT_TRUE(killed_at(fs, n, 100));
      const bool second_killed = killed_at(fs, m, 200);
      EXPECT_EQ(check_safe(fs.files()), "");
      run_again(fs, 5000);
      EXPECT_EQ(check_done(fs.files()), "");
      if (!second_killed) break;
    }
  }
}

// The run that takes over a killed run's flag, killed in its one change of the takeover (the
// flag's bytes written back, stopped halfway): the flag is the dead run's still, with its step,
// and a third run completes.
TEST(OutboundKill, TheTakeOverKilledInItsWriteTheThirdRunCompletes) {
  const auto killed_at = [](MemoryFileSystem& fs, int nth, uint32_t pid) {
    FaultyFileSystem killing(fs);
    killing.kill_at(nth);
    FakeProcesses processes(pid);
    FakeClock clock;
    (void)run_whole(killing, kArgs, {.clock = &clock, .processes = &processes});
    return killing.killed();
  };
  const int changes = changes_of_a_clean_run();
  int taken_over = 0;
  for (int n = 1; n <= changes; ++n) {
    SCOPED_TRACE(n);
    MemoryFileSystem fs;
    fill(fs);
    (void)killed_at(fs, n, 100);
    const std::string flag = fs.exists("outb/00fa0002.bsy") ? fs.file("outb/00fa0002.bsy") : "";
    ASSERT_TRUE(killed_at(fs, 1, 200));
    if (parse_busy_flag(flag).ours) {
      ++taken_over;
      EXPECT_EQ(fs.file("outb/00fa0002.bsy"), flag);
    }
    EXPECT_EQ(check_safe(fs.files()), "");
    run_again(fs, 5000);
    EXPECT_EQ(check_done(fs.files()), "");
  }
  EXPECT_GT(taken_over, 5);
}

// How many file-system calls a whole run of kArgs on a clean outbound makes, of every kind.
int calls_of_a_run() {
  MemoryFileSystem clean;
  fill(clean);
  FaultyFileSystem counted(clean);
  (void)run_whole(counted, kArgs);
  int calls = 0;
  for (const FsCall call : {FsCall::kOpen, FsCall::kRead, FsCall::kWrite, FsCall::kClose,
                            FsCall::kStat, FsCall::kOpenFolder, FsCall::kReadFolder,
                            FsCall::kCloseFolder, FsCall::kCreate, FsCall::kLink,
                            FsCall::kRename, FsCall::kRemove, FsCall::kTruncate}) {
    calls += counted.calls(call);
  }
  return calls;
}

// binkd begins a call to 250/2, making its .csy, at any call of the run: whatever the run left
// is safe to send, no flag of the run is left, and once the call is over the next run completes.
TEST(OutboundFaults, ACallBegunAtAnyMomentLosesNothingAndLeavesNoFlag) {
  const int calls = calls_of_a_run();
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    MemoryFileSystem fs;
    fill(fs);
    FaultyFileSystem calling(fs);
    Fault f;
    f.call = FsCall::kAny;
    f.nth = n;
    f.before = [&](const std::string&) { fs.add_file("outb/00fa0002.csy", "16800\n"); };
    calling.add(f);
    (void)run_whole(calling, kArgs);
    EXPECT_EQ(calling.open_handles(), 0);
    EXPECT_FALSE(fs.exists("outb/00fa0002.bsy"));
    EXPECT_FALSE(fs.exists("outb/00fa0003.bsy"));
    fs.remove("outb/00fa0002.csy");
    EXPECT_EQ(check_safe(fs.files()), "");
    run_again(fs, 5000);
    EXPECT_EQ(check_done(fs.files()), "");
  }
}

TEST(OutboundFaults, AnErrorInAnyCallLosesNothingAndTheNextRunCompletes) {
  const int calls = calls_of_a_run();
  ASSERT_GT(calls, 40);
  for (const SysErr err : {SysErr::kOther, SysErr::kIo, SysErr::kNoSpace}) {
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(static_cast<int>(err)) + " at " + std::to_string(n));
      MemoryFileSystem fs;
      fill(fs);
      FaultyFileSystem failing(fs);
      Fault f;
      f.call = FsCall::kAny;
      f.nth = n;
      f.err = err;
      failing.add(f);
      (void)run_whole(failing, kArgs);
      EXPECT_EQ(failing.open_handles(), 0);
      EXPECT_EQ(check_safe(fs.files()), "");
      run_again(fs, 5000);
      EXPECT_EQ(check_done(fs.files()), "");
    }
  }
}

}  // namespace
}  // namespace novra
