// Where the texts of a run go: at once on a terminal, kept and written out at the flush points
// for a file or a pipe, the progress text on a terminal no more than once a clock tick.
#include "app/output.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/fake_signals.h"
#include "support/memory_file_system.h"
#include "support/messages.h"

namespace novra {
namespace {

struct Outcome {
  std::string out;
  int writes = 0;
  int exit_code = 0;
};

Outcome run(bool terminal, const std::vector<std::string>& args) {
  MemoryFileSystem fs;
  for (const char* name : {"1.MSG", "2.MSG", "3.MSG"}) fs.add_file(name, make_message({}));
  fs.add_file("NOVRA.CFG", ".\r\n");
  FakeConsole console;
  if (!terminal) console.be_a_pipe();
  FakeConsole errors;
  FakeClock clock;
  FakeSignals signals;
  Outcome r;
  r.exit_code = run_novra(Platform{console, errors, clock, fs, signals}, args);
  r.out = console.out();
  r.writes = console.writes();
  return r;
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
  const std::string bs(15, '\b');
  const auto progress = [&](const std::string& n) { return std::string(14, ' ') + bs + "Reading " + n + bs; };
  // The instant clock stands still without pauses: only the first file's text is drawn.
  const Outcome fast = run(true, {"--no-pause", "250/10", "/C"});
  EXPECT_NE(fast.out.find(progress("1")), std::string::npos);
  EXPECT_EQ(fast.out.find(progress("2")), std::string::npos);
  EXPECT_NE(fast.out.find("CRASHing #3 to 250/10.0\r\n"), std::string::npos);
  // With its pauses every file's text is drawn, as on DOS.
  const Outcome paused = run(true, {"250/10", "/C"});
  for (const char* n : {"1", "2", "3"}) EXPECT_NE(paused.out.find(progress(n)), std::string::npos);
}

}  // namespace
}  // namespace novra
