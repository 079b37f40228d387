// The destination of a stored message.
#include "netmail/address.h"

#include "netmail/header.h"

namespace novra {

// Builds a destination from a stored message's bytes: net and node come from signed header fields,
// zone and point from the kludge lines found in the text. An absent or unusable INTL line only
// leaves the zone unset, while a TOPT line without a usable point makes the whole destination
// none.
std::optional<std::string> topt_point(std::string_view bytes, std::size_t topt) {
  const std::size_t cr = bytes.find('\r', topt);
  const std::size_t blank = bytes.find(' ', topt);
  constexpr std::size_t kLetters = 5;  // SOH and "TOPT"
  if (blank == std::string_view::npos && cr != std::string_view::npos) {
    return std::string(bytes.substr(topt + kLetters, cr - topt - kLetters));
  }
  if (cr == std::string_view::npos || cr < blank) return std::nullopt;
  // For SOH, "TOPT 12" and CR from position 0, the blank is at 5 and the CR at 8, so two
  // characters are taken.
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
  // An INTL address without a zone before its colon counts as no zone.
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

}  // namespace novra
