// Destinations and address matching.
#include "netmail/address.h"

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

std::optional<Destination> destination_of(std::string_view bytes) {
  Destination to{std::to_string(get_signed16(bytes, kDestNetOffset)),
                 std::to_string(get_signed16(bytes, kDestNodeOffset)), ""};
  if (const std::optional<std::size_t> topt = find_topt(bytes)) {
    std::optional<std::string> point = topt_point(bytes, *topt);
    if (!point) return std::nullopt;
    to.point = "." + *point;
  }
  return to;
}

std::string address_text(const Destination& to) {
  return to.net + "/" + to.node + (to.point.empty() ? ".0" : to.point);
}

bool argument_matches(std::string_view argument, const Destination& to) {
  std::string wanted = to.net + "/" + to.node + to.point;
  std::string_view given = argument;
  if (const std::size_t p = given.find(".0"); p != std::string_view::npos) given = given.substr(0, p);
  if (const std::size_t p = given.find(".ALL"); p != std::string_view::npos) {
    given = given.substr(0, p);
    wanted = to.net + "/" + to.node;
  }
  if (given.find("/ALL") != std::string_view::npos) wanted = to.net + "/ALL";
  return wanted == given;
}

bool is_selected(const std::vector<std::string>& addresses, const Destination& to) {
  if (!addresses.empty() && addresses.front().starts_with('*')) return true;
  for (const std::string& argument : addresses) {
    if (argument_matches(argument, to)) return true;
  }
  return false;
}

}  // namespace novra
