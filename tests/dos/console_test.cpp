// Console output: bytes unchanged but 0xFF, each text in one write, partial writes finished.
#include "dos/console.h"

#include <gtest/gtest.h>

#include "support/fake_console.h"

namespace novra {
namespace {

TEST(PrintText, WritesEveryByteButFFUnchangedInOneWrite) {
  FakeConsole console;
  const std::string text("\a\b\r\n\x01\x7f\x80\xfe\xff" "x", 10);
  print_text(console, text);
  EXPECT_EQ(console.out(), std::string("\a\b\r\n\x01\x7f\x80\xfe x", 10));
  EXPECT_EQ(console.writes(), 1);
}

TEST(PrintText, EmptyTextWritesNothing) {
  FakeConsole console;
  print_text(console, "");
  EXPECT_EQ(console.writes(), 0);
}

TEST(PrintText, FinishesPartialAndInterruptedWrites) {
  FakeConsole console;
  console.take_at_most(3);
  console.interrupt_every_other(true);
  print_text(console, "Reading 17");
  EXPECT_EQ(console.out(), "Reading 17");
}

TEST(PrintText, AConsoleThatFailsIsNotNoticed) {
  FakeConsole console;
  console.fail_all(true);
  print_line(console, "Messages modified - 1");
  EXPECT_EQ(console.writes(), 1);  // one try, no retry loop, no failure
}

TEST(PrintLine, AddsCrLfAsOneText) {
  FakeConsole console;
  print_line(console, "");
  print_line(console, "End of Scan ");
  EXPECT_EQ(console.out(), "\r\nEnd of Scan \r\n");
  EXPECT_EQ(console.writes(), 2);
}

TEST(PlainLine, KeepsFFAsItIs) {
  FakeConsole console;
  print_plain_line(console, "Command line error\xff");
  EXPECT_EQ(console.out(), "Command line error\xff\r\n");
}

TEST(Diagnostic, OneLineWithTheProgramsNameAndALineFeed) {
  FakeConsole errors;
  print_diagnostic(errors, "internal error: std::bad_alloc");
  EXPECT_EQ(errors.out(), "novra: internal error: std::bad_alloc\n");
  EXPECT_EQ(errors.writes(), 1);
}

}  // namespace
}  // namespace novra
