// binkd's configuration as binkd 1.1a reads it (each case checked against `binkd -d`): the
// domain and address lines, aliases, kill-old-bsy, include, quoting, escapes and comments.
#include "bso/binkd_config.h"

#include <gtest/gtest.h>

#include <map>

namespace novra {
namespace {

BinkdConfig read(std::string_view text, const std::map<std::string, std::string>& files = {}) {
  return read_binkd_config(text, "binkd.cfg",
                           [&](const std::string& path) -> std::variant<std::string, IncludeRefusal> {
    const auto found = files.find(path);
    if (found == files.end()) return IncludeRefusal::kUnreadable;
    return found->second;
  });
}

TEST(BinkdConfig, WordsAsBinkdSplitsThem) {
  using W = std::vector<std::string>;
  // The C++ compiler resolves one level of backslashes first, so "x\\\\y" reaches the splitter as
  // two backslashes and comes out as one. Octal \101 and hex \x41 both give 'A', and a backslash
  // before a letter without special meaning, as in \q, is dropped.
  const struct {
    const char* line;
    W words;
  } cases[] = {
      {"domain fidonet /var/spool/ftn/outb 2", {"domain", "fidonet", "/var/spool/ftn/outb", "2"}},
      {"  domain\tfidonet\t/o\t2\t# tabs", {"domain", "fidonet", "/o", "2"}},
      {"domain fidonet /o 2\r", {"domain", "fidonet", "/o", "2"}},
      {"# a comment", {}},
      {"   ", {}},
      {"a /x/o#b", {"a", "/x/o#b"}},        // '#' inside a word is no comment
      {"a \"x y\" z", {"a", "x y", "z"}},
      {"a \"/o\"ut\"b\"", {"a", "/outb"}},  // quotes inside a word
      {"a \"/a#b\"", {"a", "/a#b"}},
      {"a 'x'", {"a", "'x'"}},              // single quotes are bytes
      {"a x\\\\y", {"a", "x\\y"}},
      {"a x\\qy", {"a", "xqy"}},
      {"a x\\ny", {"a", "x\ny"}},
      {"a x\\101y", {"a", "xAy"}},
      {"a x\\x41", {"a", "xA"}},
      {"a x\\\"y", {"a", "x\"y"}},
      {"a x ; no comment", {"a", "x", ";", "no", "comment"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(binkd_words(c.line), c.words);
  }
}

TEST(BinkdConfig, TimeValues) {
  // Each number is multiplied by its unit, in either case, and the parts are added: "1h30m" is
  // 3600 + 1800 = 5400, while "1h30" is 3600 + 30 = 3630 because a number without a unit counts as
  // seconds. Zero, an empty text, an unknown unit, a unit without digits and a value beyond 32
  // bits give nullopt.
  const struct {
    const char* text;
    std::optional<uint32_t> seconds;
  } cases[] = {
      {"12h", 43200},   {"12H", 43200}, {"12", 12},  {"12s", 12}, {"90M", 5400},   {"1h30m", 5400},
      {"1h30", 3630},   {"2d", 172800}, {"1w", 604800},
      {"0", std::nullopt}, {"", std::nullopt}, {"5X", std::nullopt}, {"h", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(binkd_seconds(c.text), c.seconds);
  }
}

TEST(BinkdConfig, DebiansDomainsAndAliases) {
  const BinkdConfig config = read(
      "# Your FTN domains:\n"
      "domain fidonet /var/spool/ftn/outb 2\n"
      "domain fido        alias-for fidonet\n"
      "domain fidonet.org alias-for FIDONET\n"
      "domain pascalnet d:\\\\fido\\\\outbound\\\\pascalne 115\n"
      "domain other \"/srv/ftn/with space/\" 3 binkp.net\n"
      "DOMAIN Upper /srv/up 4\n"
      "kill-old-bsy 12h\n"
      "sysname \"x\"\n");
  ASSERT_FALSE(config.error.has_value()) << config.error->what;
  // Alias lines add no entry of their own, so six domain lines leave four domains, in the order of
  // the file.
  ASSERT_EQ(config.domains.size(), 4u);
  EXPECT_EQ(config.domains[0].name, "fidonet");
  EXPECT_EQ(config.domains[0].outbound, "/var/spool/ftn/outb");
  EXPECT_EQ(config.domains[0].zone, 2u);
  // The escapes turn each doubled backslash into one, and the path is then stored with forward
  // slashes.
  EXPECT_EQ(config.domains[1].outbound, "d:/fido/outbound/pascalne");
  EXPECT_EQ(config.domains[1].zone, 115u);
  EXPECT_EQ(config.domains[2].outbound, "/srv/ftn/with space");
  EXPECT_EQ(config.kill_old_bsy_seconds, 43200u);
  // Names are compared whole and in any case, through aliases too: "fidorus" shares only a prefix
  // with "fidonet" and finds nothing. The result carries the spelling of the domain line, so
  // "upper" gives "Upper".
  const struct {
    const char* name;
    const char* domain;  // nullptr: none
  } lookups[] = {{"fidonet", "fidonet"}, {"FidoNet", "fidonet"}, {"fido", "fidonet"}, {"FIDONET.ORG", "fidonet"},
                 {"upper", "Upper"},     {"fidorus", nullptr},   {"", nullptr}};
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.name);
    const BinkdDomain* found = find_domain(config, l.name);
    // Both must be null or both set; the fatal check ends the test on a mismatch, so the name
    // below is compared only when a domain was found and expected.
    ASSERT_EQ(found != nullptr, l.domain != nullptr);
    if (found) {
      EXPECT_EQ(found->name, l.domain);
    }
  }
}

// What the address arguments take: every alias with the domain it names, and each domain's main
// zone, the network of a stored message of that zone.
TEST(BinkdConfig, TheNetworksOfTheAddressArguments) {
  const BinkdConfig config = read(
      "domain fidonet /var/spool/ftn/outb 2\n"
      "domain fido alias-for fidonet\n"
      "domain FsxNet /var/spool/ftn/fsx 21\n"
      "domain fsx alias-for FSXNET\n"
      "domain pascalnet /p 115\n"
      "domain another /a 2\n");
  ASSERT_FALSE(config.error);
  const Networks networks = networks_of(config);
  EXPECT_EQ(networks.network_named("FIDO"), "fidonet");
  EXPECT_EQ(networks.network_named("fsx"), "FsxNet");  // as the domain's own line spells it
  EXPECT_EQ(networks.network_named("pascalnet"), "pascalnet");
  EXPECT_EQ(networks.domain_of_zone("2"), "fidonet");  // the first whose main zone it is
  EXPECT_EQ(networks.domain_of_zone("21"), "FsxNet");
  EXPECT_EQ(networks.domain_of_zone("115"), "pascalnet");
  EXPECT_EQ(networks.domain_of_zone("3"), std::nullopt);
  // A stored message to zone 21 is in fsxnet, whichever of its names an address gives.
  const Destination stored{"1", "100", "", "21"};
  EXPECT_TRUE(AddressPatterns({"1/100@FSX"}, networks).match(stored).selected);
  EXPECT_TRUE(AddressPatterns({"*@FSXNET"}, networks).match(stored).selected);
  EXPECT_FALSE(AddressPatterns({"*@FIDO"}, networks).match(stored).selected);
  EXPECT_FALSE(AddressPatterns({"*@FSXNET"}, networks).match(stored).network_unknown);
}

TEST(BinkdConfig, LinesBinkdRefuses) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"domain fidonet /o\n", 1},
      {"domain fidonet /o 0\n", 1},
      {"domain fidonet /o 2x\n", 1},
      {"domain fidonet /o -2\n", 1},
      {"domain fidonet /o 0x10\n", 1},
      {"domain fidonet /o 2 root extra\n", 1},
      {"domain a /o 2\ndomain A /p 3\n", 2},          // the same name twice, in any case
      {"domain b alias-for a\ndomain a /o 2\n", 1},    // an alias before its domain
      {"domain a /o 2\ndomain b alias-for c\n", 2},
      {"domain a /o 2\ndomain b alias-for a x\n", 2},
      {"domain a /o 2\nkill-old-bsy 0\n", 2},
      {"domain a /o 2\nkill-old-bsy\n", 2},
      {"domain a /o 2\nkill-old-bsy 12 h\n", 2},
      {"domain a /o 2\ninclude /missing\n", 2},
      {"domain a /o 2\ninclude\n", 2},
      // The last part of an outbound holds no dot: its zone folders are PATH.ZZZ.
      {"domain a /o.x 2\n", 1},
      {"domain a /srv/o.x/ 2\n", 1},
      {"domain a x\\\\y.z 2\n", 1},
      {"domain a . 2\n", 1},
      {"domain a /srv/.outb 2\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const BinkdConfig config = read(c.text);
    ASSERT_TRUE(config.error.has_value());
    EXPECT_EQ(config.error->line, c.line);
    EXPECT_EQ(config.error->file, "binkd.cfg");
  }
}

// A folder whose path holds a dot before its last part is binkd's as any other.
TEST(BinkdConfig, ADotBeforeTheLastPartOfAnOutbound) {
  const BinkdConfig config = read("domain a /srv/ftn.d/outb 2\n");
  ASSERT_FALSE(config.error.has_value()) << config.error->what;
  EXPECT_EQ(config.domains[0].outbound, "/srv/ftn.d/outb");
}

std::vector<std::string> addresses_of(const BinkdConfig& config) {
  std::vector<std::string> texts;
  for (const BinkdAddress& a : config.addresses) {
    texts.push_back(std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
                    std::to_string(a.point) + "@" + a.domain);
  }
  return texts;
}

// The node's own addresses, several to a line and over several lines, each with the domain
// binkd gives it: its own (an alias's real domain, in the domain line's spelling; an unknown
// one as written), else the domain of the address's zone, else the main address's, else the
// first domain.
TEST(BinkdConfig, AddressLinesAsBinkdKeepsThem) {
  using A = std::vector<std::string>;
  const std::string two = "domain fidonet /o 2\ndomain fsxnet /f 21\n";
  const struct {
    std::string text;
    A addresses;
  } cases[] = {
      {two + "address 2:250/1@fidonet 21:3/110@fsxnet\n", {"2:250/1.0@fidonet", "21:3/110.0@fsxnet"}},
      {two + "address 21:3/110 2:250/1.5\n", {"21:3/110.0@fsxnet", "2:250/1.5@fidonet"}},
      {two + "domain fsx alias-for fsxnet\naddress 21:4/4@FSX 2:5/5@FsxNet\n",
       {"21:4/4.0@fsxnet", "2:5/5.0@fsxnet"}},
      {two + "address 2:250/1@othernet 2:250/1@fidonet.\n", {"2:250/1.0@othernet", "2:250/1.0@fidonet."}},
      // Zone 1 is no domain's: the main address's domain, or the first domain before any.
      {two + "address 21:1/1 2:1/1 1:1/1\n", {"21:1/1.0@fsxnet", "2:1/1.0@fidonet", "1:1/1.0@fsxnet"}},
      {two + "address 2:1/1\naddress 21:1/1 1:1/1\n", {"2:1/1.0@fidonet", "21:1/1.0@fsxnet", "1:1/1.0@fidonet"}},
      {two + "address 1:1/1\n", {"1:1/1.0@fidonet"}},
      // A domain defined below is not yet known: the zone's is the one defined above.
      {"domain fidonet /o 2\naddress 21:1/1\ndomain fsxnet /f 21\n", {"21:1/1.0@fidonet"}},
      {"address 21:1/1@fsxnet\ndomain fsxnet /f 21\n", {"21:1/1.0@fsxnet"}},
      // Point 0 is the node itself; the same address twice is kept once; leading zeros.
      {two + "address 2:250/1.0 2:250/1.1 2:250/1 02:0250/01@fidonet # the rest\n",
       {"2:250/1.0@fidonet", "2:250/1.1@fidonet"}},
      {two + "address 2:0/0 0:0/0 2:65536/1 2:1/4294967296\n",
       {"2:0/0.0@fidonet", "0:0/0.0@fidonet", "2:65536/1.0@fidonet", "2:1/0.0@fidonet"}},
      {two + "address 2:1/1@A.B-C_D9\n", {"2:1/1.0@A.B-C_D9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const BinkdConfig config = read(c.text);
    ASSERT_FALSE(config.error.has_value()) << config.error->what;
    EXPECT_EQ(addresses_of(config), c.addresses);
  }
}

TEST(BinkdConfig, AddressLinesBinkdRefuses) {
  const std::string one = "domain fidonet /o 2\n";
  const struct {
    std::string text;
    std::string what;
  } cases[] = {
      {one + "address\n", "address needs at least one address"},
      {"address 2:250/1\n", "at least one domain must be defined first"},
      {one + "address 250/1\n", "250/1: must be at least a 4D address"},
      {one + "address 2:250/1 250/2\n", "250/2: must be at least a 4D address"},
      {one + "address 1\n", "1: must be at least a 4D address"},
      {one + "address 1.5\n", "1.5: must be at least a 4D address"},
      {one + "address .5\n", ".5: must be at least a 4D address"},
      {one + "address /1\n", "/1: must be at least a 4D address"},
      {one + "address 250/1@fidonet\n", "250/1@fidonet: the address cannot be parsed"},
      {one + "address 2:250/1@\n", "2:250/1@: the address cannot be parsed"},
      {one + "address 2:250\n", "2:250: the address cannot be parsed"},
      {one + "address 2:250/x\n", "2:250/x: the address cannot be parsed"},
      {one + "address 2:250/1x\n", "2:250/1x: the address cannot be parsed"},
      {one + "address 2:-1/1\n", "2:-1/1: the address cannot be parsed"},
      {one + "address 2:250/+1\n", "2:250/+1: the address cannot be parsed"},
      {one + "address 2:/1\n", "2:/1: the address cannot be parsed"},
      {one + "address :1/1\n", ":1/1: the address cannot be parsed"},
      {one + "address 2:1:1/1\n", "2:1:1/1: the address cannot be parsed"},
      {one + "address 2:250/1.\n", "2:250/1.: the address cannot be parsed"},
      {one + "address 2:250/1.0.0\n", "2:250/1.0.0: the address cannot be parsed"},
      {one + "address 2:250/1.ALL\n", "2:250/1.ALL: the address cannot be parsed"},
      {one + "address 2:250/1@a@b\n", "2:250/1@a@b: the address cannot be parsed"},
      {one + "address 2:1/4294967295\n", "2:1/4294967295: the address cannot be parsed"},
      {one + "address 2:1/1@1abc\n", "2:1/1@1abc: the address cannot be parsed"},
      {one + "address 2:1/1@_a\n", "2:1/1@_a: the address cannot be parsed"},
      {one + "address 2:1/1@a+b\n", "2:1/1@a+b: the address cannot be parsed"},
      {one + "address 2:1/1@" + std::string(33, 'a') + "\n",
       "2:1/1@" + std::string(33, 'a') + ": the address cannot be parsed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const BinkdConfig config = read(c.text);
    ASSERT_TRUE(config.error.has_value());
    EXPECT_EQ(config.error->what, c.what);
  }
  // 32 bytes are a domain.
  EXPECT_FALSE(read(one + "address 2:1/1@" + std::string(32, 'a') + "\n").error.has_value());
}

TEST(BinkdConfig, OtherKeywordsAndTheLastKillOldBsy) {
  // Keywords the parser has no use for are passed over without an error, even unknown ones such as
  // "foo". Of the two kill-old-bsy lines the later one replaces the earlier, leaving 7.
  const BinkdConfig config = read("node 2:250/2 127.0.0.1 secret\nkill-old-bsy 5\nfoo bar\nkill-old-bsy 7\n");
  EXPECT_FALSE(config.error.has_value());
  EXPECT_TRUE(config.domains.empty());
  EXPECT_EQ(config.kill_old_bsy_seconds, 7u);
  EXPECT_EQ(read("domain a /o 2\n").kill_old_bsy_seconds, std::nullopt);  // off by default
}

TEST(BinkdConfig, IncludeIsReadInPlaceEightDeep) {
  const BinkdConfig config = read("domain a /o 2\ninclude \"/etc/binkd/binkd.inc\" # the rest\ndomain c alias-for b\n",
                                  {{"/etc/binkd/binkd.inc", "domain b /p 3\nkill-old-bsy 1h\n"}});
  ASSERT_FALSE(config.error.has_value()) << config.error->what;
  ASSERT_EQ(config.domains.size(), 2u);
  EXPECT_EQ(config.domains[1].name, "b");
  EXPECT_EQ(find_domain(config, "c"), &config.domains[1]);
  EXPECT_EQ(config.kill_old_bsy_seconds, 3600u);

  // binkd reads a chain of 8 included files below the main one, and refuses a ninth.
  for (const int depth : {8, 9}) {
    SCOPED_TRACE(depth);
    std::map<std::string, std::string> files;
    for (int i = 1; i < depth; ++i) files["/c" + std::to_string(i)] = "include /c" + std::to_string(i + 1) + "\n";
    files["/c" + std::to_string(depth)] = "domain deep /d 3\n";
    const BinkdConfig chain = read("include /c1\n", files);
    EXPECT_EQ(chain.error.has_value(), depth == 9);
    if (chain.error) {
      EXPECT_EQ(chain.error->file, "/c8");
    }
  }
  const BinkdConfig loop = read("include /self\n", {{"/self", "include /self\n"}});
  ASSERT_TRUE(loop.error.has_value());

  // Whoever may write an included file may fill it with includes: more than 256 in all is
  // refused at the first past them, whatever the depth (else eight deep of a MiB each).
  std::string many;
  for (int i = 0; i < 300; ++i) many += "include /small\n";
  const BinkdConfig fan = read(many, {{"/small", "kill-old-bsy 1h\n"}});
  ASSERT_TRUE(fan.error.has_value());
  EXPECT_EQ(fan.error->line, 257);
  EXPECT_EQ(fan.error->what, "too many include commands (more than 256 files in all)");
  many.resize(256 * std::string("include /small\n").size());
  EXPECT_FALSE(read(many, {{"/small", "kill-old-bsy 1h\n"}}).error.has_value());

  const BinkdConfig bad = read("include /i\n", {{"/i", "\n\ndomain x /o 0\n"}});
  ASSERT_TRUE(bad.error.has_value());
  EXPECT_EQ(bad.error->file, "/i");
  EXPECT_EQ(bad.error->line, 3);
}

}  // namespace
}  // namespace novra
