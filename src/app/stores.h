// The stores a run can scan, as one value: a folder of *.MSG files, a JAM base or an outbound.
// The run chooses one from its options; what the header lines name and the scan follow from the
// choice. A store of another kind is a room of its own beside these, an alternative here and a
// row of the options table.
#pragma once

#include <string_view>
#include <variant>

#include "app/folder_scan.h"
#include "app/jam_scan.h"
#include "app/outbound_scan.h"
#include "app/output.h"
#include "app/scan_report.h"
#include "app/titles.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

using ChosenStore = std::variant<NetmailFolder, JamStore, OutboundStore>;

/// What the second title line names.
TitledStore titled(const ChosenStore& store);
/// What the "Scanning" line shows: the folder, the base without ".jhr", the outbound's folder.
std::string_view scanned_name(const ChosenStore& store);

/// Scans the store chosen for the messages the selection names. A failing device throws the
/// failure that ends the run.
ScanResult scan_store(const Platform& platform, Output& out, const ChosenStore& store,
                      const Selection& selection, ScanSettings settings);

}  // namespace novra
