// Address arguments and the destinations they select.
#include "mail/destination.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace novra {
namespace {

// Address arguments, and the ones among them that can match nothing, each with its mask.
struct UnmatchableCase {
  // Order matters: an argument beginning with "*" is treated differently in first place, so some
  // rows put a plain address before the one they test.
  std::vector<std::string> addresses;
  // The argument as typed, then the mask to suggest for it, in the order of the arguments.
  std::vector<std::pair<std::string, std::string>> unmatchable;
};

// Shared by the tests with and without domains. The lists are compared whole, so an argument
// reported needlessly fails as much as one left out.
void expect_unmatchable(std::span<const UnmatchableCase> cases) {
  for (const UnmatchableCase& c : cases) {
    // Needs at least one address in the row, as back() on an empty vector is undefined. The tested
    // argument mostly stands last.
    SCOPED_TRACE(c.addresses.back());
    std::vector<std::pair<std::string, std::string>> got;
    for (const UnmatchableAddress& u : unmatchable_addresses(c.addresses)) {
      got.emplace_back(u.argument, u.mask);
    }
    EXPECT_EQ(got, c.unmatchable);
  }
}

// One pattern against node 250/10 with different points. No point, ".0" and even ".05" in the
// argument ask for a destination without a point, ".ALL" takes any point, and other points compare
// as text, so ".5" does not match ".5 " with its blank.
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
    // A lone "*" matches nothing at this level: its meaning depends on its place among the
    // arguments, which AddressPattern does not know and AddressPatterns does.
    EXPECT_EQ(AddressPattern(c.arg).matches({"250", "10", c.point, std::nullopt}), c.match)
        << c.arg << " vs 250/10" << c.point;
  }
  // The minus sign is part of the net's text, so net -1 needs no rule of its own.
  EXPECT_TRUE(AddressPattern("-1/0").matches({"-1", "0", "", std::nullopt}));
}

// Any one matching argument is enough, while no arguments at all select nothing. A bare "*" in
// second place does not count.
TEST(AddressPatterns, FirstMatchAndTheStarInFirstPlaceOnly) {
  const Destination to{"2", "3", "", std::nullopt};
  EXPECT_TRUE(AddressPatterns({"1/ALL", "2/3"}).match(to).selected);
  EXPECT_TRUE(AddressPatterns({"*/ALL"}).match(to).selected);
  EXPECT_TRUE(AddressPatterns({"*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({"1/ALL", "*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({}).match(to).selected);
}

// A zone in the argument is held against the message's own zone, or against --zone when the
// message has none. With neither to go by, the argument does not select and the match reports the
// zone as unknown.
TEST(AddressPatterns, ZonedArgumentsMatchOnlyTheirZone) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> message_zone;  // of its INTL line
    std::optional<std::string> own_zone;      // --zone
    bool selected;
    // Filled only from an argument that both selects and names a zone; "250/10" selects a message
    // of zone 1 yet leaves this empty.
    std::string zone;  // shown in the report line
    // Stays set when a later argument selects after all: "1:250/10" could not be judged, "250/10"
    // then took the message, and the result says both.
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
  // Three nets, nodes, points and zones in all combinations, 81 destinations, including net -1,
  // node 0, the point text ".0" and a missing zone.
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
  // Some masks have no single counterpart, so their right side lists the nets or nodes used above.
  // Those rows are equal for these 81 destinations only: a net added to the loops has to be added
  // to them as well.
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
      // Both sides see the same destination, and zone and zone_unknown are compared even when
      // nothing is selected, so a mask cannot differ from its ALL form in what gets reported.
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
  const UnmatchableCase cases[] = {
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
  expect_unmatchable(cases);
  // Such a text matches nothing; a first one beginning with "*" every message.
  const Destination to{"250", "10", "", "2"};
  // The "*" is not matched as a prefix: "250/1*" does not take 250/10, although the text would
  // fit.
  EXPECT_FALSE(AddressPatterns({"250/1*"}).match(to).selected);
  EXPECT_FALSE(AddressPatterns({"2*:250/10"}).match(to).selected);
  // In first place only the leading "*" counts and the rest is ignored, so even 1/1 is selected;
  // as second argument the same text selects nothing.
  EXPECT_TRUE(AddressPatterns({"*250/10"}).match({"1", "1", "", std::nullopt}).selected);
  EXPECT_FALSE(AddressPatterns({"250/11", "*250/10"}).match(to).selected);
}

// 5D arguments against destinations of several networks, with and without binkd's other names
// of a network and its main zones. The command tail comes upper-cased; domains compare in ASCII
// case only.
TEST(AddressPatterns, DomainsSelectTheirNetworkOnly) {
  const Destination fidonet{"250", "10", "", "2", "fidonet"};
  const Destination fidonet_cased{"250", "10", "", "2", "FidoNet"};
  const Destination fidonet_org{"250", "10", "", "2", "fidonet.org"};  // an alias of fidonet
  const Destination fsxnet{"1", "100", "", "21", "fsxnet"};
  const Destination fsxnet_point{"1", "100", ".5", "21", "fsxnet"};
  const Destination unknown{"250", "10", "", "2", std::nullopt};  // a stored message
  const Destination unknown_fsx{"1", "100", "", "21", std::nullopt};
  const Destination unknown_zone3{"250", "10", "", "3", std::nullopt};
  const Destination no_zone{"1", "100", "", std::nullopt, std::nullopt};  // without INTL
  // Without aliases or main zones, domains are compared with each other alone.
  const Networks none;
  // The first list leads from another name to the network it stands for, the second from a main
  // zone to its network. The second is what gives a network to a destination that has only a zone.
  const Networks binkd{{{"fido", "fidonet"}, {"fidonet.org", "fidonet"}},
                       {{"2", "fidonet"}, {"21", "fsxnet"}}};
  // A domain narrows what the rest of the argument selects. When the destination tells no domain,
  // the network of its zone is used, and if that is not known either, the address alone decides
  // and the match is flagged.
  const struct {
    std::vector<std::string> args;
    // A reference to one of the destinations above, which live as long as the table does.
    const Destination& to;
    const Networks& networks;
    bool selected;
    std::string zone;
    // Set only on a match made without knowing the network. "3:250/10@FIDONET" fails on its zone
    // already, so it is neither selected nor flagged.
    bool network_unknown;
    // Last and with a default, so that only the rows that need --zone give it. There zone 21 leads
    // to fsxnet, which settles a message that has no zone itself.
    std::optional<std::string> own_zone = std::nullopt;
  } cases[] = {
      {{"2:250/10@FIDONET"}, fidonet, none, true, "2", false},
      {{"2:250/10@FIDONET"}, fidonet_cased, none, true, "2", false},
      {{"250/10@fidonet"}, fidonet_cased, none, true, "", false},
      {{"2:250/10@FSXNET"}, fidonet, none, false, "", false},
      {{"250/10@FIDO"}, fidonet, none, false, "", false},  // no alias known
      {{"250/10@FIDONET.ORG"}, fidonet_org, none, true, "", false},
      {{"250/10"}, fidonet, none, true, "", false},  // no domain: every network
      {{"250/10"}, fsxnet, none, false, "", false},
      {{"250/10@*"}, fidonet, none, true, "", false},
      {{"250/10@*"}, unknown, none, true, "", false},
      {{"21:1/100.ALL@FSXNET"}, fsxnet_point, none, true, "21", false},
      {{"21:1/100.ALL@FSXNET"}, fsxnet, none, true, "21", false},
      {{"1/100.ALL@FSXNET"}, fidonet, none, false, "", false},
      {{"*@FSXNET"}, fsxnet, none, true, "", false},
      {{"*@FSXNET"}, fsxnet_point, none, true, "", false},
      {{"*@FSXNET"}, fidonet, none, false, "", false},
      {{"250/11", "*@FSXNET"}, fsxnet_point, none, true, "", false},  // in any place
      {{"250/11", "*@FSXNET"}, fidonet, none, false, "", false},
      {{"*@*"}, fidonet, none, true, "", false},
      {{"250/11", "*@*"}, fsxnet, none, true, "", false},
      {{"*FOO@FSXNET"}, fsxnet, none, true, "", false},  // first, beginning with "*", as on DOS
      {{"*FOO@FSXNET"}, fidonet, none, false, "", false},
      {{"250/11", "*FOO@FSXNET"}, fsxnet, none, false, "", false},
      {{"*:*/*.*@FIDONET"}, fidonet, none, true, "", false},
      {{"*:*/*.*@FIDONET"}, fsxnet, none, false, "", false},
      {{"2:*/ALL@FIDONET"}, fidonet, none, true, "2", false},
      {{"250/*@FIDONET"}, fidonet, none, true, "", false},
      {{"250/10.*@FSXNET"}, fidonet, none, false, "", false},
      {{"21:*/*.*@FSXNET"}, fsxnet_point, none, true, "21", false},
      {{"1/100@FSXNET", "250/10"}, fidonet, none, true, "", false},  // the next argument decides
      // An "@" followed by no domain matches nothing, not even in place of the DOS "*".
      {{"250/10@"}, fidonet, none, false, "", false},
      {{"250/10@"}, unknown, none, false, "", false},
      {{"250/10@FIDONET@X"}, fidonet, none, false, "", false},
      {{"250/10@FIDO\x1bNET"}, fidonet, none, false, "", false},
      {{"250/10@FIDO*"}, fidonet, none, false, "", false},
      {{"*@"}, fidonet, none, false, "", false},
      {{"@"}, fidonet, none, false, "", false},
      // A destination whose store tells no network: on zone, net, node and point alone.
      {{"250/10@FIDONET"}, unknown, none, true, "", true},
      {{"250/10@FSXNET"}, unknown, none, true, "", true},
      {{"2:250/10@FSXNET"}, unknown, none, true, "2", true},
      {{"3:250/10@FIDONET"}, unknown, none, false, "", false},
      {{"*@FSXNET"}, unknown, none, true, "", true},
      {{"250/11@FIDONET"}, unknown, none, false, "", false},
      // binkd's other names, on either side, and the network of a main zone.
      {{"250/10@FIDO"}, fidonet, binkd, true, "", false},
      {{"250/10@fido"}, fidonet_cased, binkd, true, "", false},
      {{"250/10@FIDONET"}, fidonet_org, binkd, true, "", false},
      {{"250/10@FIDO"}, fidonet_org, binkd, true, "", false},
      {{"250/10@FIDO"}, fsxnet, binkd, false, "", false},
      {{"250/10@FIDONET"}, unknown, binkd, true, "", false},
      {{"250/10@FIDO"}, unknown, binkd, true, "", false},
      {{"250/10@FSXNET"}, unknown, binkd, false, "", false},
      {{"*@FSXNET"}, unknown_fsx, binkd, true, "", false},
      {{"*@FIDONET"}, unknown_fsx, binkd, false, "", false},
      {{"250/10@FIDONET"}, unknown_zone3, binkd, true, "", true},  // no network's main zone
      {{"*@FSXNET"}, no_zone, binkd, true, "", true},
      {{"*@FSXNET"}, no_zone, binkd, true, "", false, "21"},  // --zone 21
      {{"*@FIDONET"}, no_zone, binkd, false, "", false, "21"},
      {{"FOO/1@FSXNET"}, fsxnet, binkd, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back() + " vs " + c.to.zone.value_or("?") + ":" + c.to.net + "/" +
                 c.to.node + c.to.point + "@" + c.to.domain.value_or("?"));
    const AddressMatch m = AddressPatterns(c.args, c.networks).match(c.to, c.own_zone);
    EXPECT_EQ(m.selected, c.selected);
    EXPECT_EQ(m.zone, c.zone);
    EXPECT_EQ(m.network_unknown, c.network_unknown);
    // Holds for the whole table because the one destination without a zone is only met by
    // arguments that name none.
    EXPECT_FALSE(m.zone_unknown);
  }
}

// An argument without a domain selects a destination of any network, or of none told, exactly
// as it selects it without one: binkd's names and a destination's domain change nothing.
TEST(AddressPatterns, WithoutADomainTheNetworkIsNeverLookedAt) {
  const Networks binkd{{{"fido", "fidonet"}}, {{"2", "fidonet"}, {"21", "fsxnet"}}};
  // Includes a text that matches nothing and a "*" in second place, so that refusals are shown to
  // be independent of the network too.
  const std::vector<std::vector<std::string>> argument_lists = {
      {"250/10"}, {"2:250/10"}, {"250/ALL"}, {"*/ALL"}, {"2:*/*.*"}, {"*"},
      {"250/10.ALL", "21:1/*"}, {"*:*/ALL"}, {"250/1*"}, {"251/1", "*"}};
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(args.back());
    // The same arguments with and without binkd's names; both have to give the result of the first
    // for a destination that tells no domain.
    const AddressPatterns plain(args);
    const AddressPatterns told(args, binkd);
    for (const char* net : {"250", "1"}) {
      for (const char* node : {"10", "100"}) {
        for (const std::optional<std::string>& zone :
             {std::optional<std::string>("2"), std::optional<std::string>("21"),
              std::optional<std::string>()}) {
          const Destination bare{net, node, "", zone, std::nullopt};
          // The baseline is taken once for each address and zone, before any domain is added, and
          // the inner loops compare everything with it.
          const AddressMatch expected = plain.match(bare);
          for (const std::optional<std::string>& domain :
               {std::optional<std::string>("fidonet"), std::optional<std::string>("fsxnet"),
                std::optional<std::string>("fido"), std::optional<std::string>()}) {
            const Destination to{net, node, "", zone, domain};
            for (const AddressPatterns* patterns : {&plain, &told}) {
              const AddressMatch m = patterns->match(to);
              EXPECT_EQ(m.selected, expected.selected);
              EXPECT_EQ(m.zone, expected.zone);
              EXPECT_EQ(m.zone_unknown, expected.zone_unknown);
              // No domain was asked for, so an unknown network is nothing to report, even for the
              // destination without a zone or domain.
              EXPECT_FALSE(m.network_unknown);
            }
          }
        }
      }
    }
  }
}

TEST(Networks, AMainZoneNamesItsNetworkAndAnAliasTheNetworkItStandsFor) {
  // Zone 2 is listed twice to show that order decides, and one alias is in mixed case to show that
  // the case of the stored name does not matter either.
  const Networks networks{{{"fido", "fidonet"}, {"FidoNet.Org", "fidonet"}},
                          {{"2", "fidonet"}, {"21", "fsxnet"}, {"2", "othernet"}}};
  EXPECT_EQ(networks.domain_of_zone("2"), "fidonet");  // the first whose main zone it is
  EXPECT_EQ(networks.domain_of_zone("21"), "fsxnet");
  EXPECT_EQ(networks.domain_of_zone("3"), std::nullopt);
  EXPECT_EQ(networks.domain_of_zone("02"), std::nullopt);  // zones are texts
  EXPECT_EQ(networks.network_named("FIDO"), "fidonet");
  EXPECT_EQ(networks.network_named("fidonet.org"), "fidonet");
  EXPECT_EQ(networks.network_named("fsxnet"), "fsxnet");
  // A name that is no alias comes back as it was given. "fido7" begins with an alias but is not
  // one, so names are compared whole.
  EXPECT_EQ(networks.network_named("fido7"), "fido7");
}

TEST(AddressPatterns, AStarInsideAPartWithADomainSaysTheMaskWithIt) {
  // The domain is widened like the other parts, "FIDO*" to "*", and one without a "*" is carried
  // over unchanged. "*FOO@FSXNET" is reported in second place but not in first, where it can
  // match.
  const UnmatchableCase cases[] = {
      {{"250/1*@FIDONET"}, {{"250/1*@FIDONET", "250/*@FIDONET"}}},
      {{"250/10@FIDO*"}, {{"250/10@FIDO*", "250/10@*"}}},
      {{"2*:250/10@**"}, {{"2*:250/10@**", "*:250/10@*"}}},
      {{"250/10", "*FOO@FSXNET"}, {{"*FOO@FSXNET", "*@FSXNET"}}},
      {{"250/10", "*@FSXNET", "*@*", "250/10@*", "*:*/*.*@FIDONET", "2:250/*@FIDONET"}, {}},
      {{"*FOO@FSXNET"}, {}},
      // An "@" followed by no domain is told as such, not as a mask.
      {{"250/1*@", "250/1*@A@B", "*@"}, {}},
  };
  expect_unmatchable(cases);
}

TEST(AddressPatterns, AnAtFollowedByNoDomainIsTold) {
  // Those told come back as typed and in their order, the first seven of twelve. "FIDO*" is not
  // among them, as it is reported with its mask instead. The literal is split after \x1b because
  // the "D" that follows is a hex digit and would be taken into the escape.
  EXPECT_EQ(addresses_without_domain({"250/10@", "@", "250/10@A@B", "250/10@FI\x1b" "DO",
                                      "250/10@F\xc3\xa9", "250/10@FI DO", "*@", "250/10@FIDO*",
                                      "250/10@*", "250/10@FIDONET.ORG", "2:1/2@FIDO_NET-7",
                                      "250/10"}),
            (std::vector<std::string>{"250/10@", "@", "250/10@A@B", "250/10@FI\x1b" "DO",
                                      "250/10@F\xc3\xa9", "250/10@FI DO", "*@"}));
  // Letters of either case, digits, dots, underscores and hyphens are accepted, and so is "*" when
  // it stands alone for every network.
  for (const char* domain : {"fidonet", "FIDONET.ORG", "fido_net-7", "*", "."}) {
    EXPECT_TRUE(is_domain_text(domain)) << domain;
  }
  // The characters that separate the parts of an address are refused, as are the empty text, a
  // blank, a "*" within a name and bytes outside ASCII.
  for (const char* domain : {"", "fido*", "a@b", "fi do", "fi/do", "fi:do", "\xc3\xa9"}) {
    EXPECT_FALSE(is_domain_text(domain)) << domain;
  }
}

}  // namespace
}  // namespace novra
