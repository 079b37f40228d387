// Destinations and address matching.
#include "mail/destination.h"

#include <initializer_list>

namespace novra {

std::string address_text(const Destination& to) {
  return to.net + "/" + to.node + (to.point.empty() ? ".0" : to.point);
}

namespace {

// Whether `text` is the pieces one after the other, without building the joined text: this runs
// for every argument against every message.
bool is_joined(std::string_view text, std::initializer_list<std::string_view> pieces) {
  // Most destinations of a run are not the argument's: their lengths, added up first, tell
  // most of them apart without comparing a byte.
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size != text.size()) return false;
  for (const std::string_view piece : pieces) {
    if (!text.starts_with(piece)) return false;
    text.remove_prefix(piece.size());
  }
  return text.empty();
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

}  // namespace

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

bool AddressPattern::matches(const Destination& to) const {
  switch (kind_) {
    case Kind::kNet: return is_joined(given_, {to.net, "/ALL"});
    case Kind::kNode: return is_joined(given_, {to.net, "/", to.node});
    case Kind::kMask:
      return (!net_ || *net_ == to.net) && (!node_ || *node_ == to.node) &&
             (!point_ || *point_ == to.point);
    case Kind::kExact: break;
  }
  return is_joined(given_, {to.net, "/", to.node, to.point});
}

// The argument at `place` taken apart: its zone, what stands before a ":" in front of the net.
AddressPatterns::Zoned AddressPatterns::zoned_pattern(std::string_view argument,
                                                      std::size_t place) {
  Zoned zoned;
  if (const std::optional<std::string_view> zone = take_zone(argument)) {
    // "*:" is every zone: the pattern after it as if no zone were written.
    zoned.zoned = *zone != kEvery;
    if (zoned.zoned) zoned.zone = *zone;
  }
  zoned.pattern = AddressPattern(argument);
  zoned.every = place == 0 && argument.starts_with('*') && !zoned.pattern.is_mask();
  return zoned;
}

// One argument against the destination: true when it decides the match (it selects it).
bool AddressPatterns::decides(const Zoned& p, const std::optional<std::string>& zone,
                              const Destination& to, AddressMatch& match) {
  if (p.zoned) {
    if (!zone) {
      match.zone_unknown = true;
      return false;
    }
    if (*zone != p.zone) return false;
  }
  if (!p.every && !p.pattern.matches(to)) return false;
  match.selected = true;
  match.zone = p.zone;
  return true;
}

AddressPatterns::AddressPatterns(const std::vector<std::string>& addresses) {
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
    std::string mask;
    bool zone_fault = false;
    if (const std::optional<std::string_view> zone = take_zone(argument)) {
      zone_fault = has_star(*zone) && *zone != kEvery;
      mask.append(zone_fault ? kEvery : *zone).append(":");
    }
    const bool every = place == 0 && argument.starts_with('*');
    if (!zone_fault && (!has_star(argument) || is_mask_text(argument) || every)) continue;
    const std::optional<Parts> parts = parts_of(argument);
    const auto part = [](std::string_view text) { return has_star(text) ? kEvery : text; };
    if (!parts) {
      mask.append(part(argument));
    } else {
      mask.append(part(parts->net)).append("/").append(part(parts->node));
      if (parts->point) mask.append(".").append(part(*parts->point));
    }
    unmatchable.push_back({addresses[place], std::move(mask)});
  }
  return unmatchable;
}

AddressMatch AddressPatterns::match(const Destination& to,
                                    const std::optional<std::string>& own_zone) const {
  AddressMatch match;
  const std::optional<std::string>& zone = to.zone ? to.zone : own_zone;
  for (const Zoned& p : patterns_) {
    if (decides(p, zone, to, match)) break;
  }
  return match;
}

}  // namespace novra
