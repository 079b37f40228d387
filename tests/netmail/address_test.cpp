// The destination of a stored message: its header, its TOPT and INTL lines.
#include "netmail/address.h"

#include <gtest/gtest.h>

#include "support/messages.h"

namespace novra {
namespace {

// Checks how a message's destination is put together: the point text comes from the TOPT line, the
// zone from the INTL line, and address_text joins net, node and point for comparison. A TOPT line
// whose point cannot be cut leaves destination_of with no result at all, whereas a missing zone
// empties only that field.
TEST(ToptPoint, CutFromTheBlankToTheCr) {
  const struct {
    std::string line;
    std::optional<std::string> point;
  } cases[] = {
      {"\x01TOPT 5\r", "5"},         {"\x01TOPT 5 \r", "5 "},     {"\x01TOPT  5\r", " 5"},
      {"\x01TOPT \r", ""},           {"\x01TOPT 5\nX\r", "5\nX"}, {"\x01TOPT7\r", "7"},
      // No CR, or the CR before the blank: no point can be cut.
      {"\x01TOPT 5", std::nullopt},  {"\x01TOPT5\r then blank", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string buf = "xx" + c.line + "tail";
    EXPECT_EQ(topt_point(buf, 2), c.point) << c.line;
  }
}

TEST(DestinationOf, TheZoneOfTheIntlLine) {
  const auto zone_of = [](const std::string& text) {
    // Dereferenced unchecked, so each text given to zone_of must yield a destination, even where
    // its zone is empty.
    return destination_of(make_message({.text = text}))->zone;
  };
  // The first address on the line supplies the zone: 2 from 2:250/10, not 1 from 1:100/1.
  EXPECT_EQ(zone_of("\x01INTL 2:250/10 1:100/1\rHello\r"), "2");
  EXPECT_EQ(zone_of("\x01INTL 21:1/2\r"), "21");
  EXPECT_EQ(zone_of("Hello\r"), std::nullopt);
  EXPECT_EQ(zone_of("\x01INTL 250/10\r"), std::nullopt);  // no zone in it
}

TEST(DestinationOf, NetNodeAndPointFromTheMessage) {
  const struct {
    std::string message;
    std::optional<std::string> address;
  } cases[] = {
      {make_message({.net = 250, .node = 10}), "250/10.0"},
      {make_point_message({.net = 250, .node = 10}, "5"), "250/10.5"},
      {make_point_message({.net = -1, .node = 0}, "7 "), "-1/0.7 "},
      {make_message({.net = 250, .node = 10, .text = "\x01TOPT 5"}), std::nullopt},
      {std::string(190, ' '), "8224/8224.0"},
  };
  // In the row of 190 blanks each 16-bit field reads as 0x2020, which is 8224, and with no TOPT
  // line the point is written as 0.
  for (const auto& c : cases) {
    const std::optional<Destination> to = destination_of(c.message);
    EXPECT_EQ(to ? std::optional(address_text(*to)) : std::nullopt, c.address);
  }
}

}  // namespace
}  // namespace novra
