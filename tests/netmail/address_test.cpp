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
    EXPECT_EQ(argument_matches(c.arg, {"250", "10", c.point}), c.match)
        << c.arg << " vs 250/10" << c.point;
  }
  EXPECT_TRUE(argument_matches("-1/0", {"-1", "0", ""}));
}

TEST(IsSelected, FirstMatchAndTheStarInFirstPlaceOnly) {
  const Destination to{"2", "3", ""};
  EXPECT_TRUE(is_selected({"1/ALL", "2/3"}, to));
  EXPECT_TRUE(is_selected({"*/ALL"}, to));
  EXPECT_TRUE(is_selected({"*"}, to));
  EXPECT_FALSE(is_selected({"1/ALL", "*"}, to));
  EXPECT_FALSE(is_selected({}, to));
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
