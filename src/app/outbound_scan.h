// The outbound store: a Binkley-style outbound (BSO) whose unit is a node (or a point), not a
// message. Each node's packets and flow files change their flavour by changing their names,
// under the node's busy flag, in steps that a kill at any moment leaves safe to send and that
// the next run completes (the flag's text: bso/busy_flag.h).
#pragma once

#include "app/output.h"
#include "app/outbound_walk.h"
#include "app/scan_report.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

/// The outbound a run changes (a place per network), what binkd's configuration tells of its
/// networks (none with --outbound DIR), and how long a busy node's flags are waited for.
struct OutboundStore {
  OutboundPlaces places;
  Networks networks = {};
  int busy_wait_seconds = 0;
};

/// Changes the flavour of what waits for the nodes the selection names, node by node in the
/// order of their addresses. A failing device throws the failure that ends the run.
ScanResult scan_outbound(const Platform& platform, Output& out, const OutboundStore& outbound,
                         const Selection& selection, const ScanSettings& settings);

}  // namespace novra
