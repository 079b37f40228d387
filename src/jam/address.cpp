// ZONE:NET/NODE[.POINT][@DOMAIN] into its parts.
#include "jam/address.h"

namespace novra::jam {
namespace {

constexpr std::size_t kMaxDigits = 5;
constexpr std::string_view kMaxNumberText = "65535";  // FidoNet's numbers are 16 bits

// The digits from `at` on, taken into `number` (at moved past them); false when they are not a
// FidoNet number. A walk parses a DADDRESS for every message: the digits are found first, and
// only a number of five of them can be past 65,535, which its text then tells.
inline bool take_number(const char*& at, const char* end, std::string_view& number) {
  const char* const start = at;
  while (at != end && static_cast<unsigned char>(*at - '0') < 10) ++at;
  const auto digits = static_cast<std::size_t>(at - start);
  if (digits == 0 || digits > kMaxDigits) return false;
  if (digits == kMaxDigits && std::string_view(start, digits) > kMaxNumberText) return false;
  // The value's own text: the digits after any leading zeros, "0" for none.
  const char* first = start;
  while (first + 1 < at && *first == '0') ++first;
  number = std::string_view(first, static_cast<std::size_t>(at - first));
  return true;
}

// The separator at `at`, taken off.
inline bool take(const char*& at, const char* end, char separator) {
  if (at == end || *at != separator) return false;
  ++at;
  return true;
}

}  // namespace

bool parse_address_into(std::string_view text, Address& address) {
  // Read from the front in one pass: no number or separator holds an "@", so the first "@" is
  // where the numbers end, and the domain is the rest.
  const char* at = text.data();
  const char* const end = at + text.size();
  if (!take_number(at, end, address.zone) || !take(at, end, ':')) return false;
  if (!take_number(at, end, address.net) || !take(at, end, '/')) return false;
  if (!take_number(at, end, address.node)) return false;
  address.point = {};
  if (take(at, end, '.') && !take_number(at, end, address.point)) return false;
  if (address.point == "0") address.point = {};  // the node itself
  address.domain = {};
  if (take(at, end, '@')) {
    if (at == end) return false;
    address.domain = std::string_view(at, static_cast<std::size_t>(end - at));
    return true;
  }
  return at == end;
}

}  // namespace novra::jam
