// Console output: bytes unchanged but 0xFF, each text in one write, partial writes finished.
#include "dos/console.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/fake_console.h"

namespace novra {
namespace {

TEST(DosWriteString, WritesEveryByteButFFUnchangedInOneWrite) {
  FakeConsole console;
  const std::string text("\a\b\r\n\x01\x7f\x80\xfe\xff" "x", 10);
  DOS_WRITE_STRING(console, text);
  EXPECT_EQ(console.out(), std::string("\a\b\r\n\x01\x7f\x80\xfe x", 10));
  EXPECT_EQ(console.writes(), 1);
}

TEST(DosWriteString, EmptyTextWritesNothing) {
  FakeConsole console;
  DOS_WRITE_STRING(console, "");
  PRINT_TEXT(console, "");
  EXPECT_EQ(console.writes(), 0);
}

TEST(DosWriteString, FinishesPartialAndInterruptedWrites) {
  FakeConsole console;
  console.take_at_most(3);
  console.interrupt_every_other(true);
  DOS_WRITE_STRING(console, "Reading 17");
  EXPECT_EQ(console.out(), "Reading 17");
}

TEST(DosWriteString, AConsoleThatFailsIsNotNoticed) {
  FakeConsole console;
  console.fail_all(true);
  PRINT_LINE(console, "Messages modified - 1");
  EXPECT_EQ(console.writes(), 1);  // one try, no retry loop, no failure
}

TEST(PrintLine, AddsCrLfAsOneText) {
  FakeConsole console;
  PRINT_LINE(console, "");
  PRINT_LINE(console, "End of Scan ");
  EXPECT_EQ(console.out(), "\r\nEnd of Scan \r\n");
  EXPECT_EQ(console.writes(), 2);
}

TEST(PrintLine, ALineTooLongForItsEndFailsWith14AtStage2) {
  FakeConsole console;
  try {
    PRINT_LINE(console, std::string(32766, 'x'));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 14);
    EXPECT_EQ(f.location, 2);
  }
  EXPECT_EQ(console.writes(), 0);
}

TEST(PlainLine, KeepsFFAsItIs) {
  FakeConsole console;
  write_plain_line(console, "Command line error\xff");
  EXPECT_EQ(console.out(), "Command line error\xff\r\n");
}

TEST(NumberText, SignPositionThenDigits) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {{0, " 0"}, {5, " 5"}, {-5, "-5"}, {1090, " 1090"}, {32767, " 32767"},
               {-32768, "-32768"}, {300, " 300"}};
  for (const auto& c : cases) EXPECT_EQ(NUMBER_TEXT(c.number), c.text) << c.number;
}

}  // namespace
}  // namespace novra
