// ZONE:NET/NODE[.POINT][@DOMAIN] into its parts.
#include "jam/address.h"

namespace novra::jam {
namespace {

constexpr std::size_t kMaxDigits = 5;  // 65535
constexpr unsigned kMaxNumber = 65535;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits at the front of `rest`, taken off it into `number`; false when they are not a
// FidoNet number.
bool take_number(std::string_view& rest, std::string_view& number) {
  std::size_t n = 0;
  unsigned value = 0;
  while (n < rest.size() && is_digit(rest[n])) {
    if (n == kMaxDigits) return false;
    value = value * 10 + static_cast<unsigned>(rest[n] - '0');
    ++n;
  }
  if (n == 0 || value > kMaxNumber) return false;
  // The value's own text: the digits after any leading zeros, "0" for none.
  std::size_t zeros = 0;
  while (zeros + 1 < n && rest[zeros] == '0') ++zeros;
  number = rest.substr(zeros, n - zeros);
  rest.remove_prefix(n);
  return true;
}

// The separator at the front of `rest`, taken off it.
bool take(std::string_view& rest, char separator) {
  if (rest.empty() || rest.front() != separator) return false;
  rest.remove_prefix(1);
  return true;
}

}  // namespace

bool parse_address_into(std::string_view text, Address& address) {
  // Read from the front in one pass: no number or separator holds an "@", so the first "@" is
  // where the numbers end, and the domain is the rest.
  std::string_view rest = text;
  if (!take_number(rest, address.zone) || !take(rest, ':')) return false;
  if (!take_number(rest, address.net) || !take(rest, '/')) return false;
  if (!take_number(rest, address.node)) return false;
  address.point = {};
  if (take(rest, '.') && !take_number(rest, address.point)) return false;
  if (address.point == "0") address.point = {};  // the node itself
  address.domain = {};
  if (take(rest, '@')) {
    if (rest.empty()) return false;
    address.domain = rest;
    return true;
  }
  return rest.empty();
}

}  // namespace novra::jam
