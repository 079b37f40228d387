// Destinations and address matching.
#include "netmail/address.h"

#include <initializer_list>

#include "netmail/header.h"

namespace novra {

std::optional<std::string> topt_point(std::string_view bytes, std::size_t topt) {
  const std::size_t cr = bytes.find('\r', topt);
  const std::size_t blank = bytes.find(' ', topt);
  constexpr std::size_t kLetters = 5;  // SOH and "TOPT"
  if (blank == std::string_view::npos && cr != std::string_view::npos) {
    return std::string(bytes.substr(topt + kLetters, cr - topt - kLetters));
  }
  if (cr == std::string_view::npos || cr < blank) return std::nullopt;
  return std::string(bytes.substr(blank + 1, cr - blank - 1));
}

namespace {

// "\x01INTL <zone>:<net>/<node> <zone>:<net>/<node>": the destination comes first.
std::optional<std::string> intl_zone(std::string_view bytes, std::optional<std::size_t> intl) {
  constexpr std::size_t kIntl = 6;  // SOH and "INTL "
  if (!intl) return std::nullopt;
  std::string_view rest = bytes.substr(*intl + kIntl);
  rest = rest.substr(0, rest.find_first_of(" \r"));
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  return std::string(rest.substr(0, colon));
}

}  // namespace

std::optional<Destination> destination_of(std::string_view bytes) {
  const Kludges kludges = find_kludges(bytes);
  Destination to{std::to_string(get_signed16(bytes, kDestNetOffset)),
                 std::to_string(get_signed16(bytes, kDestNodeOffset)), "",
                 intl_zone(bytes, kludges.intl)};
  if (kludges.topt) {
    std::optional<std::string> point = topt_point(bytes, *kludges.topt);
    if (!point) return std::nullopt;
    to.point = "." + *point;
  }
  return to;
}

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
