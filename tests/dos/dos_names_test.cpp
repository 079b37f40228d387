// DOS names: the 8.3 form, wildcards and paths.
#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// These tests cover three plain text functions: one accepts or refuses a name as 8.3, one pair
// expands a pattern and compares names with it, and one turns a DOS path into a platform path.
// Nothing here touches a file system.
TEST(ShortName, TheDos83Form) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"17.MSG", true},      {"17.msg", true},       {"12345678.MSG", true}, {"1.M", true},
      {"&H1F.MSG", true},    {"-5.MSG", true},       {"\xe9t\xe9.MSG", true},
      {"123456789.MSG", false}, {".MSG", false},     {"17.", false},         {"17", false},
      {"17.MSGX", false},    {"1.2.MSG", false},     {"1 7.MSG", false},     {"1\t7.MSG", false},
      {"1*.MSG", false},     {"1+.MSG", false},      {"1,.MSG", false},      {"1;.MSG", false},
      {"1=.MSG", false},     {"1[.MSG", false},      {"1|.MSG", false},      {"1\".MSG", false},
      {"1\\.MSG", false},    {"1?.MSG", false},      {"1<.MSG", false},      {"1:.MSG", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dos_short_name(c.name), c.ok) << c.name;
}

TEST(Wildcard, MatchesAsDosDoesOnDirectoryEntries) {
  const std::string msg = wildcard_form("*.MSG");
  // The form has eleven places, eight for the name and three for the extension, without the dot.
  // 17.MSG is compared as 17, six blanks and MSG.
  EXPECT_EQ(msg, "????????MSG");
  EXPECT_TRUE(matches_wildcard(msg, "17.MSG"));
  EXPECT_TRUE(matches_wildcard(msg, "17.msg"));
  EXPECT_FALSE(matches_wildcard(msg, "17.MS"));
  EXPECT_FALSE(matches_wildcard(msg, "17.TXT"));
  EXPECT_TRUE(matches_wildcard(wildcard_form("1?.MSG"), "1.MSG"));  // "?" takes the padding too
  // The third place of this form is a blank, and the 3 of 123 does not match it.
  EXPECT_FALSE(matches_wildcard(wildcard_form("1?.MSG"), "123.MSG"));
  EXPECT_TRUE(matches_wildcard(wildcard_form("*.*"), "ANY.TXT"));
}

TEST(PlatformPath, BackslashesBecomeSlashesAndNothingIsCut) {
  EXPECT_EQ(platform_path("C:\\NETMAIL\\17.MSG"), "C:/NETMAIL/17.MSG");
  // The length of 5 keeps the NUL in the argument; the path ends there, so the c is lost.
  EXPECT_EQ(platform_path(std::string("a\\b\0c", 5)), "a/b");
  const std::string long_name(300, 'x');
  EXPECT_EQ(platform_path(long_name), long_name);
}

}  // namespace
}  // namespace novra
