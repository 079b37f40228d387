// The address text of a JAM DADDRESS (or OADDRESS) subfield: ZONE:NET/NODE[.POINT][@DOMAIN].
//
// What is taken: zone, net, node and point are each 1 to 5 ASCII digits of a value up to 65,535
// (FidoNet's 16-bit numbers). A DADDRESS is a tosser's text of four numbers, not an operator's
// argument: each is kept as its decimal text, without leading zeros, so that 2:0250/010 is the
// node 2:250/10, and point 0 is the node itself (2:250/10.0 is 2:250/10). The point is
// optional; without it, or when it is 0, the text is empty. The
// domain is everything after the first "@", at least one byte, kept byte for byte: control
// bytes stay as they are for the caller to show escaped, as it shows any text from a file.
// Everything else is rejected: a missing part or separator, a sign, a blank, a byte that is not
// a digit in a number, a number past 65,535, an empty text, "@" with nothing after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace novra::jam {

// Each part is a piece of the text parsed: no copy is made of it (a walk over a base parses a
// DADDRESS for every message), so an address is used only while its text is.
struct Address {
  std::string_view zone;
  std::string_view net;
  std::string_view node;
  std::string_view point;   // "" when the text has none
  std::string_view domain;  // "" when the text has none

  bool operator==(const Address&) const = default;
};

/// The address of an address subfield's text, its parts pieces of `text`; false, with `address`
/// in no particular state, when the text is malformed (see above).
bool parse_address_into(std::string_view text, Address& address);

}  // namespace novra::jam
