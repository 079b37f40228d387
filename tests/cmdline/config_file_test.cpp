// NOVRA.CFG: the first item and READ_CONFIG's failures.
#include "cmdline/config_file.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

// The first table gives texts straight to first_item, which takes one item from the start of a
// configuration text and ends it at a comma, a CR, a closing quote or Ctrl-Z. The fixture tests
// then put NOVRA.CFG into the file system in memory and call READ_CONFIG, which stores the item as
// a folder in NETMAIL_DIR or throws a Failure with a number.
TEST(FirstItem, Table) {
  const struct {
    std::string text;
    std::string item;
  } cases[] = {
      {"C:\\NETMAIL\r\n", "C:\\NETMAIL"},
      {"   C:\\NETMAIL   \r\nsecond line\r\n", "C:\\NETMAIL"},
      {"C:\\NETMAIL,more text\r\n", "C:\\NETMAIL"},
      {"\"C:\\My Net, Mail\"\r\n", "C:\\My Net, Mail"},
      {"  \"quoted \r\n\" rest", "quoted \r\n"},
      {"C:\\NETMAIL\nXYZ\n", "C:\\NETMAILXYZ"},
      {"A\n\rB\r\n", "AB"},                 // a CR right after a dropped LF goes with it
      {std::string("A\0B\r", 4), "AB"},     // NULs are dropped
      {"\t \tC:\\X\t\r\n", "C:\\X\t"},      // leading tabs go, trailing ones stay
      {"C:\r\n", "C:"},
      {".\r\n", "."},
      {"/var/spool/ftn/netmail", "/var/spool/ftn/netmail"},
      {"C:\\A\x1a" "B\r\n", "C:\\A"},        // Ctrl-Z is the end of the file
      {"", ""},
      {"     ", ""},
      {"\x1a" "C:\\X", ""},
      {"\r\nC:\\X\r\n", ""},
      {",C:\\X", ""},
      {"\"\"C:\\X", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_item(c.text), c.item) << c.text;
}

class ReadConfigTest : public ::testing::Test {
 protected:
  // Turns the thrown Failure into its number, so that success and failure can be compared in one
  // line. 0 means that nothing was thrown and NETMAIL_DIR can be read.
  int16_t failure_of_read() {
    try {
      READ_CONFIG(s);
    } catch (const Failure& f) {
      return f.number;
    }
    return 0;
  }

  FakeConsole console;
  FakeClock clock;
  MemoryFileSystem fs;
  RunState s{Platform{console, clock, fs}};
};

TEST_F(ReadConfigTest, TheBackslashRule) {
  const struct {
    const char* text;
    const char* dir;
  } cases[] = {{"C:\\NETMAIL\r\n", "C:\\NETMAIL\\"},
               {"C:\\NETMAIL\\\r\n", "C:\\NETMAIL\\"},
               {"C:\r\n", "C:\\"},
               {".", ".\\"},
               {"\"/var/spool/ftn/netmail\"", "/var/spool/ftn/netmail\\"}};
  for (const auto& c : cases) {
    // Adding the file again under the same name replaces its text, so each row reads only its own.
    fs.add_file("NOVRA.CFG", c.text);
    EXPECT_EQ(failure_of_read(), 0);
    // One backslash is added unless the item already ends in one. A forward slash inside the path
    // is left alone.
    EXPECT_EQ(s.NETMAIL_DIR, c.dir) << c.text;
  }
  EXPECT_EQ(fs.open_handles(), 0);
}

TEST_F(ReadConfigTest, AnySpellingOfTheNameServes) {
  fs.add_file("novra.cfg", "netmail\r\n");
  EXPECT_EQ(failure_of_read(), 0);
  // The item keeps its case, unlike the command line, which is upper-cased.
  EXPECT_EQ(s.NETMAIL_DIR, "netmail\\");
}

TEST_F(ReadConfigTest, Failures) {
  EXPECT_EQ(failure_of_read(), 53);
  fs.add_file("NOVRA.CFG", "");
  EXPECT_EQ(failure_of_read(), 62);
  // The CR at the very start ends an empty item, which fails like an empty file; the second line
  // is never tried.
  fs.add_file("NOVRA.CFG", "\r\nC:\\NETMAIL\r\n");
  EXPECT_EQ(failure_of_read(), 62);
  fs.add_file("NOVRA.CFG", std::string(40000, 'x'));
  EXPECT_EQ(failure_of_read(), 14);
  // The file must go first, because the folder takes the same name.
  fs.remove("NOVRA.CFG");
  fs.add_folder("NOVRA.CFG");
  EXPECT_EQ(failure_of_read(), 75);
  // The failing reads have to close their handle too, not only the successful ones.
  EXPECT_EQ(fs.open_handles(), 0);
}

}  // namespace
}  // namespace novra
