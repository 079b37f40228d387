// Taking and splitting the command line, switch presence and the switch check.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include "cmdline/switches.h"
#include "base/failure.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

// The fixture runs the command-line steps over one shared RunState, with a console, clock and file
// system held in memory. TAKE_CMD_LINE stores the joined tail in CMD_LINE, and SPLIT_COMMAND_LINE
// must follow it to fill SWITCHES, ADDR_ARGS and ADDR_COUNT. CHECK_SWITCHES then works from
// SWITCHES and sets SWITCH_CONFLICT and the state of the notice. Because the state outlives a
// call, the tests that loop over rows reset what an earlier row could leave behind.
class CommandLineTest : public ::testing::Test {
 protected:
  RunState& split(const std::vector<std::string>& args) {
    TAKE_CMD_LINE(s, args);
    SPLIT_COMMAND_LINE(s);
    return s;
  }

  FakeConsole console;
  FakeClock clock;
  MemoryFileSystem fs;
  // Members are built in the order of their declaration, so the state must stay below the three
  // fakes it is given.
  RunState s{Platform{console, clock, fs}};
};

TEST_F(CommandLineTest, TakesTheTailUpperCasedAndTrimmed) {
  TAKE_CMD_LINE(s, {"", " 275/100", "/c\xe9  "});
  EXPECT_EQ(s.CMD_LINE, "275/100 /C\xe9");
  // The same state is used again: a new tail replaces the old one and is not added to it.
  TAKE_CMD_LINE(s, {"250/10", std::string("/c\r/h"), "x"});
  EXPECT_EQ(s.CMD_LINE, "250/10 /C");  // a CR ends the DOS tail
}

TEST_F(CommandLineTest, SplitTable) {
  const struct {
    std::vector<std::string> args;
    std::string switches;
    std::vector<std::string> addr_args;
    bool error_line;
  } cases[] = {
      {{"275/100", "/C"}, "275/100 /C", {"275/100"}, false},
      {{"  275/100", "", "200", " /c "}, "275/100 275/200 /C", {"275/100", "275/200"}, false},
      {{"275/100.1", ".2", "/C"}, "275/100.1 275/.2 /C", {"275/100.1", "275/.2"}, false},
      {{"275/100", "300", "/C"}, "275/100 275/300 /C", {"275/100", "275/300"}, false},
      {{"275/100", "/C", "300"}, "275/100 /C", {"275/100"}, true},
      {{"100", "/C"}, "", {}, true},
      {{"275/100", "/C", "/F"}, "275/100 /C /F", {"275/100", "/C"}, false},
      {{"/C", "275/100"}, "/C 275/100", {"/C"}, false},
      {{"275/100", "275/200"}, "275/100 275/200", {"275/100"}, false},
      {{"275/100", "H", "/C"}, "275/100 275/H /C", {"275/100", "275/H"}, false},
      {{"275/100\t200", "/C"}, "275/100\t200 /C", {"275/100\t200"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    console.clear();
    s.SWITCHES.clear();
    // A net left over from an earlier row could complete the bare 100 to 275/100, and the row that
    // expects a rejection would fail.
    s.CURRENT_NET.clear();
    split(c.args);
    EXPECT_EQ(s.SWITCHES, c.switches);
    EXPECT_EQ(s.ADDR_ARGS, c.addr_args);
    EXPECT_EQ(s.ADDR_COUNT, static_cast<int32_t>(c.addr_args.size()));
    // A rejected word is reported on the console and does not throw, so the split still leaves its
    // results in the state.
    EXPECT_EQ(console.out(), c.error_line ? "Command line error\r\n" : "");
  }
}

TEST_F(CommandLineTest, NoBlankIsFailure5) {
  // The blanks around /C do not help: they are trimmed when the tail is taken, so nothing is left
  // to split at.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"275/100"}, {"  /C  "}}) {
    TAKE_CMD_LINE(s, args);
    EXPECT_THROW(
        try { SPLIT_COMMAND_LINE(s); } catch (const Failure& f) {
          EXPECT_EQ(f.number, 5);
          // EXPECT_THROW has to see the exception leave the statement, so the handler checks the
          // number and passes the failure on.
          throw;
        },
        Failure);
  }
}

TEST_F(CommandLineTest, EveryAddressArgumentIsKept) {
  std::vector<std::string> args;
  for (int i = 1; i <= 250; ++i) args.push_back("1/" + std::to_string(i));
  args.push_back("/C");
  split(args);
  // This stops the test on a wrong count, since back() on an empty vector is undefined.
  ASSERT_EQ(s.ADDR_COUNT, 250);
  EXPECT_EQ(s.ADDR_ARGS.back(), "1/250");
}

TEST_F(CommandLineTest, ATailPastTheTextLimitIsFailure14) {
  try {
    TAKE_CMD_LINE(s, {std::string(20000, 'A'), std::string(20000, 'B')});
    // Reached only when the 40,001 bytes were accepted without a failure.
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 14);
  }
}

TEST_F(CommandLineTest, SwitchPresenceIsASubstringSearch) {
  split({"275/100", "/CRASH/XH"});
  EXPECT_TRUE(HAS_SWITCH(s, "/C"));
  EXPECT_TRUE(HAS_SWITCH(s, "/X"));
  EXPECT_TRUE(HAS_SWITCH(s, "/XH"));
  EXPECT_FALSE(HAS_SWITCH(s, "/H"));  // the byte before the H of /XH is an X
  EXPECT_FALSE(HAS_SWITCH(s, "/XC"));
}

TEST_F(CommandLineTest, SwitchConflictTable) {
  const struct {
    const char* token;
    bool conflict;
  } cases[] = {
      {"/C", false},    {"/H", false},    {"/XC", false},   {"/XH", false}, {"/XC/XH", false},
      {"/F", false},    {"/C/H", true},   {"/XC/C", true},  {"/XH/C", true}, {"/XC/H", true},
      {"/XH/H", true},  {"/CH", false},   {"/C/F", false},  {"/C/H/F", true}, {"/Q", false},
      {"/X/C", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // The tail is set directly, so the rows test the check alone, without taking or splitting.
    s.SWITCHES = std::string("275/100 ") + c.token;
    // 2 is the state the notice leaves once it has been shown, so the rows with /F do not ask for
    // it again.
    s.ATTACH_NOTICE_STATE = 2;
    CHECK_SWITCHES(s);
    // The flag is written on every check: /CH expects 0 right after /XH/H has set it to 1.
    EXPECT_EQ(s.SWITCH_CONFLICT, c.conflict ? 1 : 0);
  }
}

// The second check finds the state already at 2 and prints nothing, so the console holds the text
// once.
TEST_F(CommandLineTest, TheFileAttachNoticeComesOnce) {
  s.SWITCHES = "275/100 /C/F";
  CHECK_SWITCHES(s);
  CHECK_SWITCHES(s);
  EXPECT_EQ(console.out(), "\r\nProcessing file attach messages only\r\n\r\n");
  EXPECT_EQ(s.ATTACH_NOTICE_STATE, 2);
}

}  // namespace
}  // namespace novra
