// Address arguments and the destinations they select.
#include "mail/destination.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(AddressPattern, Table) {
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
  EXPECT_TRUE(AddressPattern("-1/0").matches({"-1", "0", "", std::nullopt}));
}

TEST(AddressPatterns, FirstMatchAndTheStarInFirstPlaceOnly) {
  const Destination to{"2", "3", "", std::nullopt};
  EXPECT_TRUE(AddressPatterns({"1/ALL", "2/3"}).match(to).selected);
  EXPECT_TRUE(AddressPatterns({"*/ALL"}).match(to).selected);
  EXPECT_TRUE(AddressPatterns({"*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({"1/ALL", "*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({}).match(to).selected);
}

TEST(AddressPatterns, ZonedArgumentsMatchOnlyTheirZone) {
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
        AddressPatterns(c.args).match({"250", "10", "", c.message_zone}, c.own_zone);
    EXPECT_EQ(m.selected, c.selected);
    EXPECT_EQ(m.zone, c.zone);
    EXPECT_EQ(m.zone_unknown, c.zone_unknown);
  }
}

// FTN masks: a "*" for a whole part takes every value of it, as the ALL forms do where they
// exist. Each mask selects exactly the destinations its ALL form selects, with the same zone.
TEST(AddressPatterns, MasksSelectAsTheirAllForms) {
  std::vector<Destination> destinations;
  for (const char* net : {"250", "251", "-1"}) {
    for (const char* node : {"10", "11", "0"}) {
      for (const char* point : {"", ".5", ".0"}) {
        for (const std::optional<std::string>& zone :
             {std::optional<std::string>("2"), std::optional<std::string>("1"),
              std::optional<std::string>()}) {
          destinations.push_back({net, node, point, zone});
        }
      }
    }
  }
  const struct {
    std::vector<std::string> mask;
    std::vector<std::string> all_form;
  } cases[] = {
      {{"250/*"}, {"250/ALL"}},
      {{"2:250/*"}, {"2:250/ALL"}},
      {{"250/*.*"}, {"250/ALL"}},
      {{"250/10.*"}, {"250/10.ALL"}},
      {{"2:250/10.*"}, {"2:250/10.ALL"}},
      {{"2:*/*.*"}, {"2:*/ALL"}},
      {{"2:*/*"}, {"2:*/ALL"}},
      {{"*:*/*.*"}, {"*/ALL"}},
      {{"*:*/ALL"}, {"*/ALL"}},
      {{"*/*"}, {"*/ALL"}},
      {{"*:250/10"}, {"250/10"}},
      {{"*:250/10.*"}, {"250/10.ALL"}},
      {{"250/*.ALL"}, {"250/ALL"}},
      // In a later place too, where the DOS rule gave "*" nothing.
      {{"251/11", "2:*/*.*"}, {"251/11", "2:*/ALL"}},
      {{"251/11", "*:*/ALL"}, {"251/11", "250/ALL", "251/ALL", "-1/ALL"}},
      {{"250/11", "250/*"}, {"250/11", "250/ALL"}},
      // Masks with no ALL form, against the arguments they stand for.
      {{"*/10"}, {"250/10", "251/10", "-1/10"}},
      {{"*/10.*"}, {"250/10.ALL", "251/10.ALL", "-1/10.ALL"}},
      {{"250/*.0"}, {"250/10", "250/11", "250/0"}},
      {{"250/*.5"}, {"250/10.5", "250/11.5", "250/0.5"}},
      {{"2:*/10"}, {"2:250/10", "2:251/10", "2:-1/10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask.back());
    const AddressPatterns mask(c.mask);
    const AddressPatterns all_form(c.all_form);
    int selected = 0;
    for (const Destination& to : destinations) {
      SCOPED_TRACE(to.net + "/" + to.node + to.point + " zone " + to.zone.value_or("none"));
      const AddressMatch m = mask.match(to);
      const AddressMatch a = all_form.match(to);
      EXPECT_EQ(m.selected, a.selected);
      EXPECT_EQ(m.zone, a.zone);
      EXPECT_EQ(m.zone_unknown, a.zone_unknown);
      selected += m.selected ? 1 : 0;
    }
    EXPECT_GT(selected, 0);
  }
}

TEST(AddressPatterns, AStarInsideAPartIsUnmatchableAndSaysTheMask) {
  const struct {
    std::vector<std::string> addresses;
    std::vector<std::pair<std::string, std::string>> unmatchable;
  } cases[] = {
      {{"250/1*"}, {{"250/1*", "250/*"}}},
      {{"250/10", "25*/10.5"}, {{"25*/10.5", "*/10.5"}}},
      {{"250/10.*5"}, {{"250/10.*5", "250/10.*"}}},
      {{"2*:250/10"}, {{"2*:250/10", "*:250/10"}}},
      {{"2:250/1*.**"}, {{"2:250/1*.**", "2:250/*.*"}}},
      {{"250/10", "*250/10"}, {{"*250/10", "*/10"}}},
      {{"250/10", "*"}, {{"*", "*"}}},
      // Masks, texts without a "*", and a first argument beginning with "*" (every message, as
      // on DOS) can match.
      {{"250/*", "*:*/*.*", "2:*/ALL", "250/10.ALL", "0250/10"}, {}},
      {{"*250/10"}, {}},
      {{"*"}, {}},
      {{"2:*FOO"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses.back());
    std::vector<std::pair<std::string, std::string>> got;
    for (const UnmatchableAddress& u : unmatchable_addresses(c.addresses)) {
      got.emplace_back(u.argument, u.mask);
    }
    EXPECT_EQ(got, c.unmatchable);
  }
  // Such a text matches nothing; a first one beginning with "*" every message.
  const Destination to{"250", "10", "", "2"};
  EXPECT_FALSE(AddressPatterns({"250/1*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({"2*:250/10"}).match(to).selected);
  EXPECT_TRUE(AddressPatterns({"*250/10"}).match({"1", "1", "", std::nullopt}).selected);
  EXPECT_FALSE(AddressPatterns({"250/11", "*250/10"}).match(to).selected);
}

}  // namespace
}  // namespace novra
