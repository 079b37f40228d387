// The walk over the netmail folder: every *.MSG file in the folder's order, its number, its
// header, the decision and the write-back, with the console lines of each.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/output.h"
#include "app/summary.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

/// How the scan goes about its work, beside the DOS command line.
struct ScanSettings {
  bool dry_run = false;                 // decide and report, but open nothing for writing
  bool pauses = true;                   // the 5-tick pause after every file
  std::optional<std::string> own_zone;  // for messages without an INTL line
};

struct ScanResult {
  enum class End {
    kCompleted,       // "** No Files **" or "End of Scan " was printed
    kSwitchConflict,  // "Switch conflict" was printed at the first message examined
  };
  End end = End::kCompleted;
  Totals totals;
  bool folder_missing = false;  // the folder does not exist or is no folder
};

/// Scans `folder` (empty, or ending in a backslash) for the messages the selection names. A
/// failing device or a message number past 16 bits throws the failure that ends the run.
ScanResult scan_folder(const Platform& platform, Output& out, std::string_view folder,
                       const Selection& selection, const ScanSettings& settings);

}  // namespace novra
