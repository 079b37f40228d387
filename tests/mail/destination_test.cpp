// Address arguments and the destinations they select.
#include "mail/destination.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(AddressPattern, Table) {
  // The point decides most rows. An argument with no point or with .0 takes a message without
  // point text, but not one written .0; ALL takes both. Points are compared as texts, so ".5 "
  // with a trailing space is not .5, and net 0250 is not 250.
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
    EXPECT_EQ(AddressPattern(c.arg).matches({"250", "10", c.point, std::nullopt}), c.match)
        << c.arg << " vs 250/10" << c.point;
  }
  // The net is a text too, so a minus sign is simply part of it.
  EXPECT_TRUE(AddressPattern("-1/0").matches({"-1", "0", "", std::nullopt}));
}

TEST(AddressPatterns, FirstMatchAndTheStarInFirstPlaceOnly) {
  const Destination to{"2", "3", "", std::nullopt};
  EXPECT_TRUE(AddressPatterns({"1/ALL", "2/3"}).match(to).selected);
  EXPECT_TRUE(AddressPatterns({"*/ALL"}).match(to).selected);
  // A single pattern "*" matches nothing in the table above. It is the list that gives the star
  // its meaning, and the next line shows that it loses it in second place.
  EXPECT_TRUE(AddressPatterns({"*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({"1/ALL", "*"}).match(to).selected);
  // An empty list selects nothing; it does not stand for every address.
  EXPECT_FALSE(AddressPatterns({}).match(to).selected);
}

TEST(AddressPatterns, ZonedArgumentsMatchOnlyTheirZone) {
  // The zone of the message decides when it has one, otherwise the own zone. With neither, a zoned
  // argument cannot match and zone_unknown is set, and it stays set even when a later argument
  // without a zone selects the message.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> message_zone;  // of its INTL line
    std::optional<std::string> own_zone;      // --zone
    bool selected;
    // Filled in when the argument that matched names a zone. A match through "250/10" leaves it
    // empty even though the message is known to be from zone 1.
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
        AddressPatterns(c.args).match({"250", "10", "", c.message_zone}, c.own_zone);
    EXPECT_EQ(m.selected, c.selected);
    EXPECT_EQ(m.zone, c.zone);
    EXPECT_EQ(m.zone_unknown, c.zone_unknown);
  }
}

}  // namespace
}  // namespace novra
