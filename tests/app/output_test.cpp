// Where the texts of a run go: at once on a terminal, kept and written out at the flush points
// for a file or a pipe, the progress text on a terminal no more than once a clock tick.
#include "app/output.h"

#include <gtest/gtest.h>

#include "support/expected_texts.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/fake_signals.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

struct Outcome {
  std::string out;
  int writes = 0;
  int exit_code = 0;
};

Outcome run(bool terminal, const std::vector<std::string>& args,
            const std::vector<std::string>& names = {"1.MSG", "2.MSG", "3.MSG"}) {
  MemoryFileSystem fs;
  for (const std::string& name : names) fs.add_file(name, make_message({}));
  fs.add_file("NOVRA.CFG", ".\r\n");
  FakeConsole console;
  if (!terminal) console.be_a_pipe();
  const RunResult r = run_whole(fs, args, {.console = &console});
  return {r.out, console.write_calls(), r.exit_code};
}

TEST(Output, AFileOrAPipeGetsTheSameBytesInFewerWrites) {
  const Outcome terminal = run(true, {"250/10", "/C"});
  const Outcome pipe = run(false, {"250/10", "/C"});
  EXPECT_EQ(pipe.out, terminal.out);
  EXPECT_EQ(pipe.exit_code, 3);
  // Out before the title pause, each report line at once, out before each of the 3 pauses
  // (nothing is left to write after a report line), and the end.
  EXPECT_EQ(pipe.writes, 1 + 3 + 1);
  // A terminal gets every text as a write of its own: 6 header lines, a progress text and a
  // report line per file, the erase line, "End of Scan " and 3 summary lines.
  EXPECT_EQ(terminal.writes, 6 + 3 * 2 + 2 + 3);
  // Without pauses: the report lines and the end.
  const Outcome fast = run(false, {"--no-pause", "250/10", "/C"});
  EXPECT_EQ(fast.writes, 3 + 1);
  EXPECT_EQ(fast.out, run(true, {"250/10", "/C"}).out);
}

TEST(Output, ATerminalSeesTheProgressTextOnceATickWithoutPauses) {
  // The instant clock stands still without pauses: only the first file's text is drawn.
  const Outcome fast = run(true, {"--no-pause", "250/10", "/C"});
  EXPECT_NE(fast.out.find(progress("1")), std::string::npos);
  EXPECT_EQ(fast.out.find(progress("2")), std::string::npos);
  EXPECT_NE(fast.out.find("CRASHing #3 to 250/10.0\r\n"), std::string::npos);
  // With its pauses every file's text is drawn, as on DOS.
  const Outcome paused = run(true, {"250/10", "/C"});
  for (const char* n : {"1", "2", "3"}) EXPECT_NE(paused.out.find(progress(n)), std::string::npos);
}

// A Linux name can hold 0xFF, which DOS direct console output shows as a blank: in the progress
// text and the report line alike, whether the bytes go to a terminal or are kept for a pipe.
TEST(Output, ANameWithFFShowsABlankInEveryMode) {
  const std::vector<std::string> names = {"7\xff.msg", "8.msg"};
  const Outcome terminal = run(true, {"250/10", "/C"}, names);
  const Outcome pipe = run(false, {"250/10", "/C"}, names);
  EXPECT_EQ(pipe.out, terminal.out);
  EXPECT_EQ(terminal.out.find('\xff'), std::string::npos);
  EXPECT_NE(terminal.out.find(progress("7 ")), std::string::npos);
  EXPECT_NE(terminal.out.find("CRASHing #7  to 250/10.0\r\n"), std::string::npos);
  EXPECT_EQ(run(false, {"--no-pause", "250/10", "/C"}, names).out,
            run(true, {"250/10", "/C"}, names).out);
}

// A long run without pauses and without report lines still streams: what is kept goes out
// whenever it reaches 64 KiB, not only at the end.
TEST(Output, WhatIsKeptGoesOutAt64KiB) {
  std::vector<std::string> names;
  for (int i = 1; i <= 3000; ++i) names.push_back(std::to_string(i) + ".MSG");
  const Outcome pipe = run(false, {"--no-pause", "999/1", "/C"}, names);
  // About 45 bytes of progress text a message, no report line: a write each 64 KiB, and the end.
  const std::size_t size = pipe.out.size();
  ASSERT_GT(size, 2u * 64 * 1024);
  EXPECT_EQ(pipe.writes, static_cast<int>(size / (64 * 1024)) + 1);
  EXPECT_EQ(pipe.exit_code, 0);
}

// A console that takes nothing while a signal waits: held, the writes go on until the signal's
// time is up and no longer, a later text is tried once and not waited for, and the end of the
// hold says on standard error what was given up and lets the signal through; not held, the
// signal goes through as soon as the write is given up. A console that takes the bytes
// meanwhile gets them.
TEST(Output, AConsoleThatTakesNothingIsGivenUpWhenTheSignalsTimeIsUp) {
  const std::string given_up =
      "novra: standard output took nothing for a second after the signal: the console output is "
      "incomplete\n";
  for (const bool held : {true, false}) {
    for (const bool takes : {false, true}) {
      SCOPED_TRACE(std::string(held ? "held" : "not held") + (takes ? ", takes" : ", stalls"));
      FakeConsole console;
      console.be_a_pipe();
      console.stall(true);
      FakeConsole errors;
      FakeClock clock;
      FakeSignals signals;
      int stalled = 0;
      console.on_write([&] {
        if (!signals.waiting()) signals.arrive();
        if (++stalled == 3) {
          if (takes) {
            console.stall(false);
          } else {
            signals.run_out_of_time();
          }
        }
      });
      Output out(console, errors, clock, signals, true, false);
      if (held) signals.hold();
      out.line(Say::kReport, "CRASHing #1 to 250/10.0");
      EXPECT_EQ(signals.ended(), held ? 0 : 1);
      if (held) {
        const int calls = console.write_calls();
        out.line(Say::kReport, "CRASHing #2 to 250/10.0");
        EXPECT_EQ(console.write_calls(), calls + 1);
        out.release_signals();
        EXPECT_EQ(signals.ended(), 1);
      }
      EXPECT_FALSE(signals.held());
      EXPECT_EQ(console.out(), !takes  ? ""
                               : held ? "CRASHing #1 to 250/10.0\nCRASHing #2 to 250/10.0\n"
                                      : "CRASHing #1 to 250/10.0\n");
      EXPECT_EQ(errors.out(), takes ? "" : given_up);
      EXPECT_EQ(out.lost_output(), !takes);
    }
  }
}

}  // namespace
}  // namespace novra
