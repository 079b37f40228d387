// A message's destination and the address arguments that select it. Addresses are compared as
// texts, never as numbers: 0250/10 is not 250/10. An argument without a zone matches a message of
// any zone, as on DOS; one with a zone (2:250/10) only a message to that zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

/// Net and node as the header's signed fields read in decimal, and the point: empty, or a dot
/// and the text of the message's TOPT kludge line.
struct Destination {
  std::string net;
  std::string node;
  std::string point;
  std::optional<std::string> zone;  // the destination zone of the ^AINTL line (FTS-4001), if any
};

/// The point text of a TOPT line that begins at `topt` (0-based): from the first blank after it
/// up to the first CR. With no blank at all, what follows the letters "TOPT" up to the CR, as a
/// tosser reading "TOPT%d" takes it. None when no CR follows, or the CR comes before the blank:
/// such a line names no point at all.
std::optional<std::string> topt_point(std::string_view bytes, std::size_t topt);

/// The destination of the message whose first bytes these are; none when its TOPT line cannot
/// be cut.
std::optional<Destination> destination_of(std::string_view bytes);

/// NET/NODE.POINT as the report lines show it, ".0" for a message to the node itself.
std::string address_text(const Destination& to);

/// Whether one argument selects the destination: "NET/NODE" or "NET/NODE.0" the node itself,
/// "NET/NODE.POINT" one point, "NET/NODE.ALL" the node and its points, "NET/ALL" the whole net.
bool argument_matches(std::string_view argument, const Destination& to);

/// How the address arguments take a destination.
struct AddressMatch {
  bool selected = false;
  std::string zone;           // the zone of the argument that selected it ("" for none)
  bool zone_unknown = false;  // a zoned argument met a message whose zone is not known
};

/// Whether any argument selects the destination; the first that does decides. A first argument
/// beginning with "*" selects every message; in a later place it matches nothing. An argument
/// "Z:..." takes the same patterns, for messages to zone Z only: the zone of the message's INTL
/// line, else `own_zone`, the node's own zone, when it is known.
AddressMatch match_addresses(const std::vector<std::string>& addresses, const Destination& to,
                             const std::optional<std::string>& own_zone = std::nullopt);

}  // namespace novra
