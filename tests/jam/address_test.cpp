// The address text of a DADDRESS subfield.
#include "jam/address.h"

#include <gtest/gtest.h>

namespace novra::jam {
namespace {

// The address of a text as a walk parses it: into the one address every message reuses, which
// still holds the parts of the text before (a part left over would show here).
std::optional<Address> parsed(std::string_view text) {
  static Address reused{"9", "9", "9", "9", "left over"};
  if (!parse_address_into(text, reused)) return std::nullopt;
  return reused;
}

TEST(JamAddress, WhatIsTakenIsFourNumbers) {
  const struct {
    std::string_view text;
    Address want;
  } cases[] = {
      {"2:250/2", {"2", "250", "2", "", ""}},
      {"2:250/2.5", {"2", "250", "2", "5", ""}},
      {"2:250/2.0", {"2", "250", "2", "", ""}},  // point 0 is the node itself
      {"2:250/2.00", {"2", "250", "2", "", ""}},
      {"2:250/2@fidonet", {"2", "250", "2", "", "fidonet"}},
      {"2:250/2.5@FidoNet", {"2", "250", "2", "5", "FidoNet"}},
      {"0:0/0", {"0", "0", "0", "", ""}},
      // Numbers, not texts: leading zeros name the same node.
      {"02:0250/010.05", {"2", "250", "10", "5", ""}},
      {"00000:00/000.00010", {"0", "0", "0", "10", ""}},
      {"65535:65535/65535.65535", {"65535", "65535", "65535", "65535", ""}},
      // The domain byte for byte, control bytes and all, for the caller to show escaped.
      {std::string_view("2:250/2@a\x01\x7f\0b", 13), {"2", "250", "2", "", {"a\x01\x7f\0b", 5}}},
      {"2:250/2@x@y", {"2", "250", "2", "", "x@y"}},
      {"2:250/02.00@x", {"2", "250", "2", "", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<Address> got = parsed(c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
  }
}

TEST(JamAddress, WhatIsRejected) {
  const std::string_view cases[] = {
      "",
      "2",
      "2:",
      "2:250",
      "2:250/",
      ":250/2",
      "2:/2",
      "2:250/2.",
      "2:250/2@",
      "250/2",
      "2:250:2",
      "2:250/2/3",
      "2:250/2.5.6",
      " 2:250/2",
      "2:250/2 ",
      "2: 250/2",
      "-2:250/2",
      "+2:250/2",
      "2:250/-2",
      "2:250/2.-1",
      "65536:1/1",
      "1:65536/1",
      "1:1/65536",
      "1:1/1.65536",
      "000002:250/2",
      "2:250/2x",
      "2:250/2\r",
      "2:25\x01"
      "0/2",
      "2:2a0/2",
      "2.0:250/2",
      "2:250/2.5@",
      "@fidonet",
      // An "@" before the numbers end: what stands before the first "@" is no address.
      "2@:250/2",
      "2:25@0/2",
      "2:250/@2",
      "2:250/2.@x",
      "2:250/2.5x@y",
      "2:250/2,3",
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(parsed(text), std::nullopt);
  }
  // A NUL inside is no end of the text.
  EXPECT_EQ(parsed(std::string_view("2:250/2\0", 8)), std::nullopt);
}

}  // namespace
}  // namespace novra::jam
