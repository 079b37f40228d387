// A message's destination and the address arguments that select it.
#include "netmail/address.h"

#include <gtest/gtest.h>

#include "support/messages.h"

namespace novra {
namespace {

TEST(ArgumentMatches, Table) {
  const struct {
    const char* arg;
    const char* point;  // "" or "." and the point text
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
    EXPECT_EQ(argument_matches(c.arg, {"250", "10", c.point, std::nullopt}), c.match)
        << c.arg << " vs 250/10" << c.point;
  }
  EXPECT_TRUE(argument_matches("-1/0", {"-1", "0", "", std::nullopt}));
}

TEST(MatchAddresses, FirstMatchAndTheStarInFirstPlaceOnly) {
  const Destination to{"2", "3", "", std::nullopt};
  EXPECT_TRUE(match_addresses({"1/ALL", "2/3"}, to).selected);
  EXPECT_TRUE(match_addresses({"*/ALL"}, to).selected);
  EXPECT_TRUE(match_addresses({"*"}, to).selected);
  EXPECT_FALSE(match_addresses({"1/ALL", "*"}, to).selected);
  EXPECT_FALSE(match_addresses({}, to).selected);
}

TEST(MatchAddresses, ZonedArgumentsMatchOnlyTheirZone) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> message_zone;  // of its INTL line
    std::optional<std::string> own_zone;      // --zone
    bool selected;
    std::string zone;  // shown in the report line
    bool zone_unknown;
  } cases[] = {
      {{"2:250/10"}, "2", std::nullopt, true, "2", false},
      {{"2:250/10"}, "1", std::nullopt, false, "", false},
      {{"2:250/10"}, std::nullopt, "2", true, "2", false},
      {{"2:250/10"}, std::nullopt, std::nullopt, false, "", true},
      {{"1:250/10", "250/10"}, std::nullopt, std::nullopt, true, "", true},
      {{"250/10"}, "1", std::nullopt, true, "", false},  // no zone: every zone, as on DOS
      {{"2:250/ALL"}, "2", std::nullopt, true, "2", false},
      {{"2:250/10.ALL"}, "2", std::nullopt, true, "2", false},
      {{"2:*/ALL"}, "2", std::nullopt, true, "2", false},
      {{"2:*/ALL"}, "3", std::nullopt, false, "", false},
      {{"02:250/10"}, "2", std::nullopt, false, "", false},  // texts, not numbers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const AddressMatch m =
        match_addresses(c.args, {"250", "10", "", c.message_zone}, c.own_zone);
    EXPECT_EQ(m.selected, c.selected);
    EXPECT_EQ(m.zone, c.zone);
    EXPECT_EQ(m.zone_unknown, c.zone_unknown);
  }
}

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
    return destination_of(make_message({.text = text}))->zone;
  };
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
  for (const auto& c : cases) {
    const std::optional<Destination> to = destination_of(c.message);
    EXPECT_EQ(to ? std::optional(address_text(*to)) : std::nullopt, c.address);
  }
}

}  // namespace
}  // namespace novra
