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
  for (const std::string_view piece : pieces) {
    if (!text.starts_with(piece)) return false;
    text.remove_prefix(piece.size());
  }
  return text.empty();
}

}  // namespace

AddressPattern::AddressPattern(std::string_view argument) {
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
    case Kind::kExact: break;
  }
  return is_joined(given_, {to.net, "/", to.node, to.point});
}

// The argument at `place` taken apart: its zone, what stands before a ":" in front of the net.
AddressPatterns::Zoned AddressPatterns::zoned_pattern(std::string_view argument,
                                                      std::size_t place) {
  const std::size_t colon = argument.find(':');
  const std::size_t slash = argument.find('/');
  Zoned zoned;
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    zoned.zoned = true;
    zoned.zone = argument.substr(0, colon);
    argument.remove_prefix(colon + 1);
  }
  zoned.every = place == 0 && argument.starts_with('*');
  zoned.pattern = AddressPattern(argument);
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
