// The JAM store: the messages of a JAM message base in number order through its index, each
// decided by the ScanReport as a stored message is, and the changes written under the base's
// lock, four Attribute bytes each and the ModCounter once.
#pragma once

#include <string>

#include "app/jam_window.h"
#include "app/output.h"
#include "app/scan_report.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

/// A base to scan: where its files are, and the base as the "Scanning" line shows it (the path
/// named, without ".jhr").
struct JamStore {
  JamBasePath path;
  std::string shown;
};

/// Scans the base for the messages the selection names and writes what they are to become. A
/// failing device throws the failure that ends the run.
ScanResult scan_jam_base(const Platform& platform, Output& out, const JamBasePath& base,
                         const Selection& selection, const ScanSettings& settings);

}  // namespace novra
