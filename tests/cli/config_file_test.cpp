// NOVRA.CFG: the first item, the folder it names, and the failures of reading it.
#include "cli/config_file.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/first_item.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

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
      {"C:\\NETMAIL\nXYZ\n", "C:\\NETMAIL"},  // a line feed ends the line as a CR does
      {"A\n\rB\r\n", "A"},
      {"A\r\nB\n", "A"},
      {"A  \n", "A"},
      {"\nC:\\X\n", ""},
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
  EXPECT_EQ(first_item(std::string(32767, 'x') + "  \r\n"), std::nullopt);  // blanks count too
  EXPECT_EQ(first_item(std::string(32767, 'x') + "\r\n"), std::string(32767, 'x'));
}

class ReadConfigTest : public ::testing::Test {
 protected:
  // The folder, or the failure's number; 53 for a missing file.
  std::string folder_or_failure() {
    const ConfigRead r = read_config(fs);
    EXPECT_EQ(fs.open_handles(), 0);
    if (const ConfigFolder* found = std::get_if<ConfigFolder>(&r)) return found->folder;
    const ConfigRefusal refusal = std::get<ConfigRefusal>(r);
    if (refusal.reason == ConfigRefusal::Reason::kMissing) return "53";
    return std::to_string(refusal.failure);
  }

  MemoryFileSystem fs;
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
    fs.add_file("NOVRA.CFG", c.text);
    EXPECT_EQ(folder_or_failure(), c.dir) << c.text;
  }
}

TEST_F(ReadConfigTest, AnySpellingOfTheNameServes) {
  fs.add_file("novra.cfg", "netmail\r\n");
  EXPECT_EQ(folder_or_failure(), "netmail\\");
}

TEST_F(ReadConfigTest, Failures) {
  EXPECT_EQ(folder_or_failure(), "53");
  fs.add_file("NOVRA.CFG", "");
  EXPECT_EQ(folder_or_failure(), "62");
  fs.add_file("NOVRA.CFG", "\r\nC:\\NETMAIL\r\n");
  EXPECT_EQ(folder_or_failure(), "62");
  fs.add_file("NOVRA.CFG", std::string(40000, 'x'));
  EXPECT_EQ(folder_or_failure(), "14");
  fs.add_file("NOVRA.CFG", std::string(32767, 'x'));  // no room left for the backslash
  EXPECT_EQ(folder_or_failure(), "14");
  fs.remove("NOVRA.CFG");
  fs.add_folder("NOVRA.CFG");
  EXPECT_EQ(folder_or_failure(), "75");
}

}  // namespace
}  // namespace novra
