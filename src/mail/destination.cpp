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

bool argument_matches(std::string_view argument, const Destination& to) {
  // Every pattern begins with the net, and what is cut off below only shortens the argument: one
  // that does not begin with the net matches nothing (most messages of a walk).
  if (!argument.starts_with(to.net)) return false;
  std::string_view given = argument;
  if (const std::size_t p = given.find(".0"); p != std::string_view::npos) given = given.substr(0, p);
  bool whole_node = false;
  if (const std::size_t p = given.find(".ALL"); p != std::string_view::npos) {
    given = given.substr(0, p);
    whole_node = true;
  }
  if (given.find("/ALL") != std::string_view::npos) return is_joined(given, {to.net, "/ALL"});
  if (whole_node) return is_joined(given, {to.net, "/", to.node});
  return is_joined(given, {to.net, "/", to.node, to.point});
}

AddressMatch match_addresses(const std::vector<std::string>& addresses, const Destination& to,
                             const std::optional<std::string>& own_zone) {
  AddressMatch match;
  const std::optional<std::string>& zone = to.zone ? to.zone : own_zone;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    std::string_view argument = addresses[i];
    // A zone is what stands before a ":" in front of the net.
    const std::size_t colon = argument.find(':');
    const std::size_t slash = argument.find('/');
    std::string_view wanted_zone;
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
      wanted_zone = argument.substr(0, colon);
      argument.remove_prefix(colon + 1);
      if (!zone) {
        match.zone_unknown = true;
        continue;
      }
      if (*zone != wanted_zone) continue;
    }
    if ((i == 0 && argument.starts_with('*')) || argument_matches(argument, to)) {
      match.selected = true;
      match.zone = std::string(wanted_zone);
      return match;
    }
  }
  return match;
}

}  // namespace novra
