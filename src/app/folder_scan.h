// The folder store: every *.MSG file of the netmail folder in the folder's order, its number,
// its header, the decision and the write-back, with the console lines of each (scan_report.h).
#pragma once

#include <string>

#include "app/output.h"
#include "app/scan_report.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

/// The folder to scan: its path as the scan takes it (empty, or ending in a backslash), and as
/// the operator named it, for the lines that tell of it.
struct NetmailFolder {
  std::string path;
  std::string named;
  bool pauses = true;  // the DOS program's pause after each file (none with --no-pause)
};

/// Scans the folder for the messages the selection names. A failing device throws the failure
/// that ends the run.
ScanResult scan_folder(const Platform& platform, Output& out, const NetmailFolder& folder,
                       const Selection& selection, const ScanSettings& settings);

}  // namespace novra
