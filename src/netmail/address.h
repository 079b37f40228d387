// The destination of a stored FTS-0001 message: net and node from its header, the point from its
// TOPT kludge line, the zone from its INTL line (FTS-4001).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/destination.h"

namespace novra {

/// The point text of a TOPT line that begins at `topt` (0-based): from the first blank after it
/// up to the first CR. With no blank at all, what follows the letters "TOPT" up to the CR, as a
/// tosser reading "TOPT%d" takes it. None when no CR follows, or the CR comes before the blank:
/// such a line names no point at all.
std::optional<std::string> topt_point(std::string_view bytes, std::size_t topt);

/// The destination of the message whose first bytes these are; none when its TOPT line cannot
/// be cut.
std::optional<Destination> destination_of(std::string_view bytes);

}  // namespace novra
