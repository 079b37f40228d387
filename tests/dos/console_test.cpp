// Console output: the rule of DOS direct console output, partial and failing writes.
#include "dos/console.h"

#include <gtest/gtest.h>

#include "support/fake_console.h"

namespace novra {
namespace {

// Console output is tested in two layers: apply_rule changes bytes in place according to a rule,
// and write_bytes sends bytes to a console until all are taken or the console fails. The fake
// console can cut writes short, interrupt them or fail them, and it counts the calls.
TEST(ConsoleRule, DirectOutputShowsFFAsABlankAndEveryOtherByteAsItIs) {
  const std::string text("\a\b\r\n\x01\x7f\x80\xfe\xff" "x\xff", 11);
  const struct {
    ConsoleRule rule;
    std::size_t from;
    std::string bytes;
  } cases[] = {
      {ConsoleRule::kDirect, 0, std::string("\a\b\r\n\x01\x7f\x80\xfe x ", 11)},
      {ConsoleRule::kDirect, 9, std::string("\a\b\r\n\x01\x7f\x80\xfe\xffx ", 11)},  // only from there
      {ConsoleRule::kLineOutput, 0, text},
      {ConsoleRule::kDirect, 11, text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    std::string bytes = text;
    // Starting at 9, the FF at index 8 stays and the one at index 10 becomes a blank. Starting at
    // 11, the length of the text, there is nothing left to change.
    apply_rule(bytes, c.from, c.rule);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(WriteBytes, FinishesPartialAndInterruptedWrites) {
  FakeConsole console;
  // Ten bytes at three a time need at least four successful writes: 3, 3, 3 and 1.
  console.take_at_most(3);
  console.interrupt_every_other(true);
  write_bytes(console, "Reading 17");
  EXPECT_EQ(console.out(), "Reading 17");
}

// Once the run must end (a signal's time is up), a write cut short is not made again.
TEST(WriteBytes, StopsAtAnInterruptionWhenToldToGiveUp) {
  FakeConsole console;
  console.take_at_most(3);
  console.interrupt_every_other(true);
  int asked = 0;
  EXPECT_EQ(write_bytes(console, "Reading 17", [&] { return ++asked == 2; }).outcome,
            ConsoleWrite::Outcome::kGivenUp);
  EXPECT_EQ(console.out(), "Readin");
  EXPECT_EQ(asked, 2);
}

TEST(WriteBytes, AConsoleThatFailsIsNotNoticed) {
  FakeConsole console;
  console.fail_all(true);
  write_bytes(console, "Messages modified - 1\r\n");
  EXPECT_EQ(console.write_calls(), 1);  // one try, no retry loop, no failure
}

TEST(WriteBytes, NothingToWriteIsNoWrite) {
  FakeConsole console;
  write_bytes(console, "");
  EXPECT_EQ(console.write_calls(), 0);
}

TEST(Diagnostic, OneLineWithTheProgramsNameAndALineFeed) {
  FakeConsole errors;
  print_diagnostic(errors, "internal error: std::bad_alloc");
  EXPECT_EQ(errors.out(), "novra: internal error: std::bad_alloc\n");
  // The prefix, the text and the line feed go out in a single write, so the line is not sent in
  // pieces.
  EXPECT_EQ(errors.write_calls(), 1);
}

}  // namespace
}  // namespace novra
