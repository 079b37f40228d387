// The walk over the netmail folder: every *.MSG file in the folder's order, its number, its
// header, the decision and the write-back, with the console lines of each.
#pragma once

#include <string_view>

#include "app/summary.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

struct ScanResult {
  enum class End {
    kCompleted,       // "** No Files **" or "End of Scan " was printed
    kSwitchConflict,  // "Switch conflict" was printed at the first message examined
    kNoPoint,         // a TOPT line that cannot be cut: the usage screen comes next
  };
  End end = End::kCompleted;
  Totals totals;
};

/// Scans `folder` (empty, or ending in a backslash) for the messages the selection names. A
/// failing device or a message number past 16 bits throws the failure that ends the run.
ScanResult scan_folder(const Platform& platform, std::string_view folder,
                       const Selection& selection);

}  // namespace novra
