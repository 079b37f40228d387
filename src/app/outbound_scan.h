// The outbound store: a Binkley-style outbound (BSO) whose unit is a node (or a point), not a
// message. Each node's packets and flow files change their flavour by changing their names,
// under the node's busy flag, in steps that a kill at any moment leaves safe to send and that
// the next run completes (the flag's text: bso/busy_flag.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/output.h"
#include "app/scan_report.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

/// Where the outbound is: the folder of the node's own zone (its other zones are the folders
/// FOLDER.ZZZ beside it) and that zone.
struct OutboundPlace {
  std::string folder;
  uint16_t zone = 0;
};

/// Changes the flavour of what waits for the nodes the selection names, node by node in the
/// order of their addresses. A failing device throws the failure that ends the run.
ScanResult scan_outbound(const Platform& platform, Output& out, const OutboundPlace& place,
                         const Selection& selection, const ScanSettings& settings);

}  // namespace novra
