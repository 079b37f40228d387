// ZONE:NET/NODE[.POINT][@DOMAIN] into its parts.
#include "jam/address.h"

namespace novra::jam {
namespace {

constexpr std::size_t kMaxDigits = 5;  // 65535
constexpr unsigned kMaxNumber = 65535;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits at the front of `rest`, taken off it; none when they are not a FidoNet number.
std::optional<std::string> take_number(std::string_view& rest) {
  std::size_t n = 0;
  unsigned value = 0;
  while (n < rest.size() && is_digit(rest[n])) {
    if (n == kMaxDigits) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(rest[n] - '0');
    ++n;
  }
  if (n == 0 || value > kMaxNumber) return std::nullopt;
  std::string number(rest.substr(0, n));
  rest.remove_prefix(n);
  return number;
}

// The separator at the front of `rest`, taken off it.
bool take(std::string_view& rest, char separator) {
  if (rest.empty() || rest.front() != separator) return false;
  rest.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<Address> parse_address(std::string_view text) {
  Address address;
  std::string_view rest = text;
  const std::size_t at = rest.find('@');
  if (at != std::string_view::npos) {
    address.domain = std::string(rest.substr(at + 1));
    if (address.domain.empty()) return std::nullopt;
    rest = rest.substr(0, at);
  }
  std::optional<std::string> zone = take_number(rest);
  if (!zone || !take(rest, ':')) return std::nullopt;
  std::optional<std::string> net = take_number(rest);
  if (!net || !take(rest, '/')) return std::nullopt;
  std::optional<std::string> node = take_number(rest);
  if (!node) return std::nullopt;
  if (take(rest, '.')) {
    std::optional<std::string> point = take_number(rest);
    if (!point) return std::nullopt;
    address.point = std::move(*point);
  }
  if (!rest.empty()) return std::nullopt;
  address.zone = std::move(*zone);
  address.net = std::move(*net);
  address.node = std::move(*node);
  return address;
}

}  // namespace novra::jam
