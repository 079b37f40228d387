// Byte texts: the text limit, ASCII case rules, blanks, number texts.
#include "base/text.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// The limit counts the joined length: 32760 + 7 = 32767 bytes still fit, while 32760 + 8 = 32768
// give no text.
TEST(JoinWithinLimit, UpTo32767Bytes) {
  EXPECT_EQ(join_within_limit({"Scanning ", "C:\\", " ..."}), "Scanning C:\\ ...");
  EXPECT_EQ(join_within_limit({std::string(32760, 'x'), "1234567"})->size(), 32767u);
  EXPECT_FALSE(join_within_limit({std::string(32760, 'x'), "12345678"}));
}

TEST(AsciiCase, OnlyAToZ) {
  EXPECT_EQ(upper_ascii("a/z\xe9\xff"), "A/Z\xe9\xff");
  EXPECT_TRUE(equal_ignoring_case("novra.cfg", "NOVRA.CFG"));
  EXPECT_FALSE(equal_ignoring_case("novra.cf", "NOVRA.CFG"));
  // 0xe9 and 0xc9 are one Latin-1 letter in two cases; bytes beyond ASCII must match exactly.
  EXPECT_FALSE(equal_ignoring_case("\xe9", "\xc9"));
}

TEST(TrimBlanks, BlanksOnly) {
  // The tab is no blank here, so it ends the trimming and keeps the space before it.
  EXPECT_EQ(trim_blanks("  a b \t "), "a b \t");
  EXPECT_EQ(trim_blanks("   "), "");
}

TEST(NumberText, SignPositionThenDigits) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {{0, " 0"}, {5, " 5"}, {-5, "-5"}, {1090, " 1090"}, {32767, " 32767"},
               {-32768, "-32768"}, {300, " 300"}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.number), c.text) << c.number;
}

}  // namespace
}  // namespace novra
