// Destinations and address matching.
#include "mail/destination.h"

#include <utility>

#include "base/text.h"

namespace novra {

DestinationView view_of(const Destination& to) {
  DestinationView view;
  view.net = to.net;
  view.node = to.node;
  view.point = to.point;
  if (to.zone) view.zone = *to.zone;
  if (to.domain) view.domain = *to.domain;
  return view;
}

std::string address_text(const Destination& to) {
  return to.net + "/" + to.node + (to.point.empty() ? ".0" : to.point);
}

namespace {

// Network names compare as binkd compares them: ASCII letters in either case alike, every other
// byte as itself, whatever the locale.
bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> Networks::domain_of_zone(std::string_view zone) const {
  for (const MainZone& main : main_zones) {
    if (main.zone == zone) return main.domain;
  }
  return std::nullopt;
}

std::string_view Networks::network_named(std::string_view name) const {
  for (const Alias& alias : aliases) {
    if (same_name(alias.name, name)) return alias.domain;
  }
  return name;
}

namespace {

// Whether `text` is the pieces one after the other, without building the joined text: this runs
// for every argument against every message.
template <typename... Pieces>
bool is_joined(std::string_view text, const Pieces&... pieces) {
  // Most destinations of a run are not the argument's: their lengths, added up first, tell
  // most of them apart without comparing a byte.
  if ((std::string_view(pieces).size() + ...) != text.size()) return false;
  // The pieces are a few bytes each: compared byte by byte, without a call for each.
  const char* at = text.data();
  const auto same = [&at](std::string_view piece) {
    for (const char c : piece) {
      if (*at++ != c) return false;
    }
    return true;
  };
  return (same(pieces) && ...);
}

constexpr std::string_view kEvery = "*";

// The parts of NET/NODE[.POINT]: the text before the first "/", up to the first "." after it,
// and after that "." (none when there is no "."). None without a "/".
struct Parts {
  std::string_view net;
  std::string_view node;
  std::optional<std::string_view> point;
};

std::optional<Parts> parts_of(std::string_view argument) {
  const std::size_t slash = argument.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  Parts parts{argument.substr(0, slash), argument.substr(slash + 1), std::nullopt};
  if (const std::size_t dot = parts.node.find('.'); dot != std::string_view::npos) {
    parts.point = parts.node.substr(dot + 1);
    parts.node = parts.node.substr(0, dot);
  }
  return parts;
}

bool has_star(std::string_view text) { return text.find('*') != std::string_view::npos; }

// A part of a mask: "*" alone, or a text without a "*", never empty.
bool is_mask_part(std::string_view part) {
  return part == kEvery || (!part.empty() && !has_star(part));
}

// Whether a text with a "*" is a mask: NET/NODE[.POINT], each part one of the above.
bool is_mask_text(std::string_view argument) {
  const std::optional<Parts> parts = parts_of(argument);
  return has_star(argument) && parts && is_mask_part(parts->net) && is_mask_part(parts->node) &&
         (!parts->point || is_mask_part(*parts->point));
}

// The zone written in front of an argument's net, what stands before a ":" that comes before
// any "/", taken off `argument`; none when there is no such ":".
std::optional<std::string_view> take_zone(std::string_view& argument) {
  const std::size_t colon = argument.find(':');
  const std::size_t slash = argument.find('/');
  if (colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon)) {
    return std::nullopt;
  }
  const std::string_view zone = argument.substr(0, colon);
  argument.remove_prefix(colon + 1);
  return zone;
}

// The domain written after an argument's first "@", taken off `argument`; none without "@".
std::optional<std::string_view> take_domain(std::string_view& argument) {
  const std::size_t at = argument.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view domain = argument.substr(at + 1);
  argument = argument.substr(0, at);
  return domain;
}


// A domain that is a name but for a "*" in it ("fido*"): a mask part written wrongly.
bool is_starred_name(std::string_view domain) {
  if (domain.empty() || !has_star(domain)) return false;
  for (const char c : domain) {
    if (c != '*' && !is_network_name_byte(c)) return false;
  }
  return true;
}

}  // namespace

bool is_domain_text(std::string_view domain) {
  if (domain == kEvery) return true;
  if (domain.empty()) return false;
  for (const char c : domain) {
    if (!is_network_name_byte(c)) return false;
  }
  return true;
}

AddressPattern::AddressPattern(std::string_view argument) {
  if (is_mask_text(argument)) {
    const Parts parts = *parts_of(argument);
    kind_ = Kind::kMask;
    if (parts.net != kEvery) net_ = std::string(parts.net);
    const bool every_node = parts.node == kEvery || parts.node == "ALL";
    if (!every_node) node_ = std::string(parts.node);
    // Without a point, a mask of every node takes their points too (250/* is 250/ALL), one of a
    // node only the node itself (*/10).
    if (parts.point && *parts.point != kEvery && *parts.point != "ALL") {
      point_ = *parts.point == "0" ? "" : "." + std::string(*parts.point);
    } else if (!parts.point && !every_node) {
      point_ = "";
    }
    return;
  }
  std::string_view given = argument;
  if (const std::size_t p = given.find(".0"); p != std::string_view::npos) given = given.substr(0, p);
  bool whole_node = false;
  if (const std::size_t p = given.find(".ALL"); p != std::string_view::npos) {
    given = given.substr(0, p);
    whole_node = true;
  }
  kind_ = given.find("/ALL") != std::string_view::npos ? Kind::kNet
          : whole_node                                  ? Kind::kNode
                                                        : Kind::kExact;
  given_ = std::string(given);
}

bool AddressPattern::matches(const DestinationView& to) const {
  switch (kind_) {
    case Kind::kNet: return is_joined(given_, to.net, "/ALL");
    case Kind::kNode: return is_joined(given_, to.net, "/", to.node);
    case Kind::kMask:
      return (!net_ || *net_ == to.net) && (!node_ || *node_ == to.node) &&
             (!point_ || *point_ == to.point);
    case Kind::kExact: break;
  }
  return is_joined(given_, to.net, "/", to.node, to.point);
}

// The argument at `place` taken apart: its domain, what follows its first "@"; its zone, what
// stands before a ":" in front of the net.
AddressPatterns::Zoned AddressPatterns::zoned_pattern(std::string_view argument,
                                                      std::size_t place) const {
  Zoned zoned;
  const std::optional<std::string_view> domain = take_domain(argument);
  if (domain) {
    zoned.never = !is_domain_text(*domain);
    // "@*" is every network: the pattern before it as if no domain were written.
    if (!zoned.never && *domain != kEvery) {
      zoned.domain = std::string(networks_.network_named(*domain));
    }
  }
  if (const std::optional<std::string_view> zone = take_zone(argument)) {
    // "*:" is every zone: the pattern after it as if no zone were written.
    zoned.zoned = *zone != kEvery;
    if (zoned.zoned) zoned.zone = *zone;
  }
  zoned.pattern = AddressPattern(argument);
  // "*" alone with a domain is every node of the network, in any place.
  zoned.every = (place == 0 && argument.starts_with('*') && !zoned.pattern.is_mask()) ||
                (domain && argument == kEvery);
  return zoned;
}

// One argument against the destination: true when it decides the match (it selects it).
bool AddressPatterns::decides(const Zoned& p, const std::optional<std::string_view>& zone,
                              const DestinationView& to, AddressMatch& match) const {
  if (p.never) return false;
  if (p.zoned) {
    if (!zone) {
      match.zone_unknown = true;
      return false;
    }
    if (*zone != p.zone) return false;
  }
  if (!p.every && !p.pattern.matches(to)) return false;
  bool network_unknown = false;
  if (p.domain) {
    // A store that tells no network leaves it to the network of the destination's zone.
    std::optional<std::string_view> network;
    if (to.domain && !to.domain->empty()) {
      network = networks_.network_named(*to.domain);
    } else if (zone) {
      network = networks_.domain_of_zone(*zone);
    }
    if (network && !same_name(*network, *p.domain)) return false;
    network_unknown = !network;
  }
  match.network_unknown = network_unknown;
  return true;
}

AddressPatterns::AddressPatterns(const std::vector<std::string>& addresses, Networks networks)
    : networks_(std::move(networks)) {
  patterns_.reserve(addresses.size());
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    patterns_.push_back(zoned_pattern(addresses[i], i));
  }
}

std::vector<UnmatchableAddress> unmatchable_addresses(const std::vector<std::string>& addresses) {
  std::vector<UnmatchableAddress> unmatchable;
  for (std::size_t place = 0; place < addresses.size(); ++place) {
    std::string_view argument = addresses[place];
    if (!has_star(argument)) continue;
    // One whose "@" is followed by no domain is told as such.
    const std::optional<std::string_view> domain = take_domain(argument);
    const bool domain_fault = domain && is_starred_name(*domain) && *domain != kEvery;
    if (domain && !domain_fault && !is_domain_text(*domain)) continue;
    std::string mask;
    bool zone_fault = false;
    if (const std::optional<std::string_view> zone = take_zone(argument)) {
      zone_fault = has_star(*zone) && *zone != kEvery;
      mask.append(zone_fault ? kEvery : *zone).append(":");
    }
    const bool every = (place == 0 && argument.starts_with('*')) || (domain && argument == kEvery);
    if (!zone_fault && !domain_fault &&
        (!has_star(argument) || is_mask_text(argument) || every)) {
      continue;
    }
    const std::optional<Parts> parts = parts_of(argument);
    const auto part = [](std::string_view text) { return has_star(text) ? kEvery : text; };
    if (!parts) {
      mask.append(part(argument));
    } else {
      mask.append(part(parts->net)).append("/").append(part(parts->node));
      if (parts->point) mask.append(".").append(part(*parts->point));
    }
    if (domain) mask.append("@").append(part(*domain));
    unmatchable.push_back({addresses[place], std::move(mask)});
  }
  return unmatchable;
}

std::vector<std::string> addresses_without_domain(const std::vector<std::string>& addresses) {
  std::vector<std::string> without;
  for (const std::string& address : addresses) {
    std::string_view argument = address;
    const std::optional<std::string_view> domain = take_domain(argument);
    if (domain && !is_domain_text(*domain) && !is_starred_name(*domain)) without.push_back(address);
  }
  return without;
}

const AddressPatterns::Zoned* AddressPatterns::deciding(
    const DestinationView& to, const std::optional<std::string>& own_zone,
    AddressMatch& match) const {
  std::optional<std::string_view> zone = to.zone;
  if (!zone && own_zone) zone = *own_zone;
  for (const Zoned& p : patterns_) {
    if (decides(p, zone, to, match)) return &p;
  }
  return nullptr;
}

AddressMatch AddressPatterns::match(const DestinationView& to,
                                    const std::optional<std::string>& own_zone) const {
  AddressMatch match;
  if (const Zoned* p = deciding(to, own_zone, match)) {
    match.selected = true;
    match.zone = p->zone;
  }
  return match;
}

}  // namespace novra
