// What waits in the outbound for whom: one line per address with its flavours, its packets and
// their bytes, the files its flow files list and the bytes of those that exist, the age of the
// oldest file, its busy, call and hold-until flags, and what binkd's .try says of its tries.
// Read only: no flag is made and no file opened for writing.
#pragma once

#include <string>
#include <vector>

#include "app/outbound_walk.h"
#include "app/output.h"
#include "platform/platform.h"

namespace novra {

/// The listing of the addresses the patterns select (every one without patterns; an alias of
/// `networks` selects in the network it names), sorted by network, zone, net, node and point
/// as numbers: aligned columns under a heading (each network's rows under a line of its own
/// where there are several), or for --plain a "#" line naming the fields and then one line
/// each of fields split by tabs, ages in seconds and times as seconds since 1970. False when no
/// network's folder could be read.
bool list_outbound(const Platform& platform, Output& out, const OutboundPlaces& places,
                   const Networks& networks, const std::vector<std::string>& patterns,
                   bool plain);

}  // namespace novra
