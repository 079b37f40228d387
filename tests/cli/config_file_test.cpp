// NOVRA.CFG: the first item, the folder it names, and the failures of reading it.
#include "cli/config_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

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

// What another user may put where NOVRA.CFG or a --config FILE belongs. A link (to a file
// outside, or to nothing) is a link, never a missing file; a pipe would block a read; a file
// past the first MiB is read no further, however large it says it is.
TEST_F(ReadConfigTest, OnlyTheRegularFileItsNameIsIsRead) {
  using Reason = ConfigRefusal::Reason;
  fs.add_file("outside/real.cfg", "netmail\r\n");
  fs.add_special("pipe.cfg", EntryKind::kOther);
  fs.add_link("etc", "outside");
  fs.add_sparse("huge.cfg", std::string(1 << 20, ' ') + "netmail\r\n", int64_t{1} << 40);
  const struct {
    std::string setup;  // what NOVRA.CFG is: a link to the real file, to nothing, or novra.cfg a link
    std::optional<std::string> path;  // --config FILE; none: NOVRA.CFG
    std::optional<Reason> reason;     // none: the folder is read
    int16_t failure;
  } cases[] = {
      {"link", std::nullopt, Reason::kSymbolicLink, 75},
      {"dangling", std::nullopt, Reason::kSymbolicLink, 75},
      {"spelt link", std::nullopt, Reason::kSymbolicLink, 75},  // novra.cfg, found by its case
      {"link", "NOVRA.CFG", Reason::kSymbolicLink, 75},
      {"", "etc/real.cfg", std::nullopt, 0},  // a folder link in the operator's path is followed
      {"", "pipe.cfg", Reason::kNotRead, 75},
      {"", "huge.cfg", Reason::kNoItem, 62},
      {"", "none.cfg", Reason::kNotRead, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup + " " + c.path.value_or("NOVRA.CFG"));
    (void)fs.remove("NOVRA.CFG");
    (void)fs.remove("novra.cfg");
    if (c.setup == "spelt link") fs.add_link("novra.cfg", "outside/real.cfg");
    if (c.setup == "link") fs.add_link("NOVRA.CFG", "outside/real.cfg");
    if (c.setup == "dangling") fs.add_link("NOVRA.CFG", "outside/none.cfg");
    const ConfigRead r = c.path ? read_config_file(fs, *c.path) : read_config(fs);
    EXPECT_EQ(fs.open_handles(), 0);
    if (!c.reason) {
      ASSERT_TRUE(std::holds_alternative<ConfigFolder>(r));
      EXPECT_EQ(std::get<ConfigFolder>(r).folder, "netmail\\");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ConfigRefusal>(r));
    EXPECT_EQ(std::get<ConfigRefusal>(r).reason, *c.reason);
    EXPECT_EQ(std::get<ConfigRefusal>(r).failure, c.failure);
  }
}

}  // namespace
}  // namespace novra
