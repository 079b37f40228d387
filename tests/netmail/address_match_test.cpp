// Address arguments against message addresses, and the point text of a TOPT line.
#include "netmail/address_match.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace novra {
namespace {

// Checks argument_matches against one fixed net and node, 250/10, while the argument and the point
// text vary, then checks topt_point, which cuts such a point text out of a buffer. A line that
// cannot be cut is reported by throwing a Failure, so the last test has to catch it.
TEST(ArgumentMatches, Table) {
  const struct {
    const char* arg;
    const char* point;  // DEST_POINT: "" or "." and the point text
    bool match;
  } cases[] = {
      {"250/10", "", true},          {"250/10.0", "", true},      {"250/10.ALL", "", true},
      {"250/ALL", "", true},         {"250/10.5", "", false},     {"250/10", ".5", false},
      {"250/10.0", ".5", false},     {"250/10.5", ".5", true},    {"250/10.ALL", ".5", true},
      {"250/ALL", ".5", true},       {"250/10.05", "", true},     {"250/10.05", ".5", false},
      {"250/10.0", ".0", false},     {"250/10.ALL", ".0", true},  {"250/ALL", ".0", true},
      {"250/10.5", ".5 ", false},    {"0250/10", "", false},      {"251/ALL", "", false},
      {"250/1", "", false},          {"*", "", false},
  };
  for (const auto& c : cases) {
    // Points compare as text, not as numbers: "250/10.5" misses ".5 " with its trailing blank, and
    // "250/10.0" matches an empty point but not ".0".
    EXPECT_EQ(argument_matches(c.arg, "250", "10", c.point), c.match)
        << c.arg << " vs 250/10" << c.point;
  }
  EXPECT_TRUE(argument_matches("-1/0", "-1", "0", ""));
}

TEST(ToptPoint, CutFromTheBlankToTheCr) {
  const struct {
    std::string line;
    std::string point;
  } cases[] = {
      {"\x01TOPT 5\r", "5"},         {"\x01TOPT 5 \r", "5 "},   {"\x01TOPT  5\r", " 5"},
      {"\x01TOPT \r", ""},           {"\x01TOPT 5\nX\r", "5\nX"}, {"\x01TOPT7\r", "7"},
  };
  for (const auto& c : cases) {
    const std::string buf = "xx" + c.line + "tail";
    // The position passed is one more than the zero-based index of the \x01 byte, which the two
    // x's put at 2.
    EXPECT_EQ(topt_point(buf, 3), c.point);
  }
}

TEST(ToptPoint, NoCrOrACrBeforeTheBlankIsFailure5) {
  for (const std::string buf : {"\x01TOPT 5", "\x01TOPT5\r then blank"}) {
    try {
      (void)topt_point(buf, 1);
      // Reached only if nothing was thrown; without it a normal return would pass unnoticed.
      ADD_FAILURE() << buf;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, 5);
    }
  }
}

}  // namespace
}  // namespace novra
