// What waits in the outbound for whom: one line per address with its flavours, its packets and
// their bytes, the files its flow files list and the bytes of those that exist, the age of the
// oldest file, its busy, call and hold-until flags, and what binkd's .try says of its tries.
// Read only: no flag is made and no file opened for writing.
#pragma once

#include <optional>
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

/// One address of the listing: its columns after the address, for people or --plain.
struct OutboundRow {
  std::string address;
  std::string columns;
};
/// The listing's rows for a listing that shows them beside others, in its order (their
/// addresses with the network's domain where it shows several); none when no network's folder
/// could be read.
std::optional<std::vector<OutboundRow>> outbound_rows(const Platform& platform, Output& out,
                                                      const OutboundPlaces& places,
                                                      const Networks& networks,
                                                      const std::vector<std::string>& patterns,
                                                      bool plain);
/// The heading of the columns after the address, for people or --plain (their field names).
std::string outbound_heading(bool plain);
/// The columns of an address with nothing packed for it.
std::string outbound_columns_of_nothing(bool plain);

}  // namespace novra
