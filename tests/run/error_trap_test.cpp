// The error trap's four continuations and its report.
#include "run/error_trap.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

// Checks where ERROR_TRAP sends a run after a failure, what it prints and what it changes in the
// run state. A test prepares fields of `s`, calls the trap with a Failure number and compares the
// returned EntryPoint, the console bytes or the state left behind. Failure 14 appears twice
// because its outcome depends on the scan: E3 with a scan started, the end of the process without
// one.
class ErrorTrapTest : public ::testing::Test {
 protected:
  FakeConsole console;
  FakeClock clock;
  MemoryFileSystem fs;
  // Declared last because it is built from the three fakes above, and members are initialised in
  // declaration order.
  RunState s{Platform{console, clock, fs}};
};

TEST_F(ErrorTrapTest, ExpectedFailuresContinueQuietly) {
  s.NETMAIL_DIR = "C:\\NETMAIL\\";
  EXPECT_EQ(ERROR_TRAP(s, Failure{5}), EntryPoint::E2);
  EXPECT_EQ(ERROR_TRAP(s, Failure{13}), EntryPoint::E4);
  EXPECT_EQ(ERROR_TRAP(s, Failure{53}), EntryPoint::E1);
  EXPECT_EQ(s.NETMAIL_DIR, "");
  EXPECT_EQ(console.out(), "");
}

TEST_F(ErrorTrapTest, TextSpaceInTheScanGivesUpTheMessage) {
  fs.add_file("17.MSG", "x");
  s.search.emplace(fs, "*.MSG");
  s.found = s.search->next().entry;
  s.message = std::move(MessageFile::open(fs, *s.search, *s.found).file);
  s.scan_started = true;
  s.MSG_NUMBER = "17";
  s.BEEP = "\a";
  EXPECT_EQ(ERROR_TRAP(s, Failure{14}), EntryPoint::E3);
  EXPECT_EQ(console.out(), "\r\nMessage too large to process! - Skiiping #17\r\n");
  // The trap must close the message as well as print, or the skipped file's handle would stay
  // open.
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_FALSE(s.message);
}

TEST_F(ErrorTrapTest, AnyOtherFailureIsReportedWithItsStage) {
  s.stage = kStageMessage;
  s.BEEP = "\a";
  EXPECT_EQ(ERROR_TRAP(s, Failure{70}), EntryPoint::kEndProcess);
  EXPECT_EQ(console.out(), "\r\n\a Unexpected Error  70 at  1090\r\n\r\n");
}

TEST_F(ErrorTrapTest, TextSpaceOutsideTheScanIsReported) {
  s.stage = kStageStartUp;  // before the header lines: no bell yet
  EXPECT_EQ(ERROR_TRAP(s, Failure{14}), EntryPoint::kEndProcess);
  EXPECT_EQ(console.out(), "\r\n Unexpected Error  14 at  0\r\n\r\n");
}

TEST_F(ErrorTrapTest, TheLineRoutinesReportStage2) {
  s.stage = kStageMessage;
  // The failure carries its own location, 2, which must win over the stage set above.
  EXPECT_EQ(ERROR_TRAP(s, Failure{57, 2}), EntryPoint::kEndProcess);
  EXPECT_EQ(s.ERROR_LOCATION, 2);
}

}  // namespace
}  // namespace novra
