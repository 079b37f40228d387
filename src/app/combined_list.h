// The listing of a netmail store and an outbound together: per destination what waits stored
// and what waits packed, side by side, so that an operator sees at once all of a node's mail
// wherever it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/outbound_list.h"
#include "app/stored_list.h"

namespace novra {

/// The lines of the side-by-side table: a heading, then one line per destination of either
/// list in the outbound's order (zone, net, node, point as numbers, then the rest), the stored
/// columns first, then the packed ones; a destination that one store has nothing for gets that
/// store's columns of nothing. For --plain a "#" line naming the fields (the packed ones that
/// would repeat a stored one's name begin "packed-"), and tab-separated fields. `now` is the
/// local time (local_now) the stored ages are told against; the packed rows come with theirs.
std::vector<std::string> side_by_side(const std::vector<StoredWaiting>& stored,
                                      const std::vector<OutboundRow>& packed, int64_t now,
                                      bool plain);

}  // namespace novra
