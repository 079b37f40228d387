// A message's destination and the address arguments that select it, whatever store holds the
// message. Addresses are compared as texts, never as numbers: 0250/10 is not 250/10. An argument
// without a zone matches a message of any zone, as on DOS; one with a zone (2:250/10) only a
// message to that zone. A "*" that stands for a whole part of an address is an FTN mask, as
// tossers and mailers write them: every value of that part (250/*, 250/10.*, 2:*/*.*, *:*/ALL);
// the DOS rules, which knew no masks, matched nothing with such a text. An argument may end in
// "@DOMAIN", the FTN network it is in (a 5D address: 2:250/10@fidonet; *@fsxnet every node of the
// network); without one it matches in every network, as an argument without a zone in every zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

/// Net and node as decimal texts (a stored message's signed fields), and the point: empty, or a
/// dot and the point's text.
struct Destination {
  std::string net;
  std::string node;
  std::string point;
  std::optional<std::string> zone;  // the destination zone, where the message tells it
  /// The FTN network (binkd's domain, "fidonet") the destination is in, where the store tells
  /// it: an outbound folder of a domain of binkd's configuration, a JAM DADDRESS with "@".
  std::optional<std::string> domain = std::nullopt;
};

/// What the node's configuration (binkd's domain lines) tells of its networks, for the address
/// arguments: the other names of a network, and the network of each main zone.
struct Networks {
  /// "domain NAME alias-for OTHER": an address in NAME is in the network OTHER.
  struct Alias {
    std::string name;
    std::string domain;
  };
  /// "domain NAME DIR ZONE": ZONE is the main zone of the network NAME.
  struct MainZone {
    std::string zone;  // as a decimal text, as destinations hold their zones
    std::string domain;
  };
  std::vector<Alias> aliases;
  std::vector<MainZone> main_zones;  // in the configuration's order

  /// The network of a destination of that zone whose store tells none (a stored message has no
  /// domain field): the network whose main zone it is, the first such; none when there is none.
  std::optional<std::string_view> domain_of_zone(std::string_view zone) const;
  /// The network a name names: the network itself, or the one an alias stands for.
  std::string_view network_named(std::string_view name) const;
};

/// The same parts as pieces of text held elsewhere (a JAM DADDRESS read in place), for a store
/// that matches millions of destinations without copying one: used only while those texts are.
struct DestinationView {
  // Declared, so that a braced list of texts makes a Destination, never one of these.
  DestinationView() = default;

  std::string_view net;
  std::string_view node;
  std::string_view point;  // empty, or a dot and the point's text
  std::optional<std::string_view> zone;
  std::optional<std::string_view> domain;
};

/// The destination's parts as pieces of its own strings.
DestinationView view_of(const Destination& to);

/// NET/NODE.POINT as the report lines show it, ".0" for a message to the node itself.
std::string address_text(const Destination& to);

/// How the address arguments take a destination.
struct AddressMatch {
  bool selected = false;
  std::string zone;           // the zone of the argument that selected it ("" for none)
  bool zone_unknown = false;  // a zoned argument met a message whose zone is not known
  /// The argument that selected it has a domain, and the destination's network is not known:
  /// it was selected on zone, net, node and point alone.
  bool network_unknown = false;
};

/// One argument without its zone, looked at once (its ".0", ".ALL" and "/ALL") and then matched
/// against every message of a run.
class AddressPattern {
 public:
  AddressPattern() = default;
  explicit AddressPattern(std::string_view argument);
  /// Whether the argument selects the destination: "NET/NODE" or "NET/NODE.0" the node itself,
  /// "NET/NODE.POINT" one point, "NET/NODE.ALL" the node and its points, "NET/ALL" the whole net;
  /// a mask takes every value of a part written "*": "*/10" node 10 of every net, "250/*" (as
  /// "250/ALL") and "250/*.*" every node and point of net 250, "250/*.0" every node of it
  /// without its points, "250/10.*" (as "250/10.ALL") the node and its points.
  bool matches(const DestinationView& to) const;
  bool matches(const Destination& to) const { return matches(view_of(to)); }
  /// Whether the argument is such a mask.
  bool is_mask() const { return kind_ == Kind::kMask; }

 private:
  enum class Kind : uint8_t { kNet, kNode, kExact, kMask };
  std::string given_;  // the argument up to its ".0" or ".ALL"
  Kind kind_ = Kind::kExact;
  // A mask's parts; none for "*", every value.
  std::optional<std::string> net_;
  std::optional<std::string> node_;
  std::optional<std::string> point_;  // "" for the node itself, else "." and the point
};

/// An address argument with a "*" that stands for no whole part ("250/1*", "2*:250/10"), and so
/// can match no message, with the mask that writes a "*" for each such part ("250/*").
struct UnmatchableAddress {
  std::string argument;
  std::string mask;
};

/// The address arguments that can match no message for a "*" inside a part. A first argument
/// beginning with "*" that is no mask is none of them: it selects every message, as on DOS. A
/// "*" inside a domain is such a part too ("250/10@fido*": "250/10@*"); "*@DOMAIN" is no such
/// argument in any place.
std::vector<UnmatchableAddress> unmatchable_addresses(const std::vector<std::string>& addresses);

/// Whether a domain written after an address's first "@" names a network: letters, digits, ".",
/// "-" and "_" (binkd's "fidonet", "fidonet.org"), or "*" for every network.
bool is_domain_text(std::string_view domain);

/// The address arguments whose "@" is followed by no domain ("250/10@", "250/10@a@b", a control
/// byte), which can match no message.
std::vector<std::string> addresses_without_domain(const std::vector<std::string>& addresses);

/// The address arguments of a run, each looked at once and then matched against every message.
/// Whether any argument selects a destination; the first that does decides. A first argument
/// beginning with "*" that is no mask selects every message, as on DOS; in a later place it
/// matches nothing. An argument "Z:..." takes the same patterns, for messages to zone Z only:
/// the message's own zone, else `own_zone`, the node's own zone, when it is known; "*:..." is
/// the pattern after it in every zone. An argument "...@DOMAIN" takes the same patterns, for
/// destinations in that network only, the domain compared in ASCII case only and the other
/// names of `networks` taken as the network they name: the destination's own domain, else the
/// network of its zone in `networks`; a destination of neither is matched on zone, net, node and
/// point alone (`network_unknown`). "...@*" is the pattern before it in every network, and
/// "*@DOMAIN", in any place, every destination of the network.
class AddressPatterns {
 public:
  explicit AddressPatterns(const std::vector<std::string>& addresses, Networks networks = {});
  AddressMatch match(const DestinationView& to,
                     const std::optional<std::string>& own_zone = std::nullopt) const;
  AddressMatch match(const Destination& to,
                     const std::optional<std::string>& own_zone = std::nullopt) const {
    return match(view_of(to), own_zone);
  }
  /// Whether an argument selects the destination, as match() tells it, without the zone of
  /// that argument copied: for a store that makes its report line's address itself, millions
  /// of times. `match` gets zone_unknown and network_unknown as match() sets them; its selected
  /// and zone are left as they are.
  bool selects(const DestinationView& to, const std::optional<std::string>& own_zone,
               AddressMatch& match) const {
    return deciding(to, own_zone, match) != nullptr;
  }

 private:
  struct Zoned {
    bool zoned = false;  // "Z:..." selects messages to zone Z only
    std::string zone;
    bool every = false;  // the first argument beginning with "*", or "*@DOMAIN"
    bool never = false;  // an "@" followed by no domain: it matches nothing
    std::optional<std::string> domain;  // "...@DOMAIN", an alias as the network it names
    AddressPattern pattern;
  };
  Zoned zoned_pattern(std::string_view argument, std::size_t place) const;
  // Whether one argument decides the match (it selects the destination); what it tells of an
  // unknown zone or network goes into `match`, the rest of which it leaves alone.
  bool decides(const Zoned& p, const std::optional<std::string_view>& zone,
               const DestinationView& to, AddressMatch& match) const;
  /// The first argument that selects the destination; none when none does.
  const Zoned* deciding(const DestinationView& to, const std::optional<std::string>& own_zone,
                        AddressMatch& match) const;

  Networks networks_;
  std::vector<Zoned> patterns_;
};

}  // namespace novra
