// The changes of a node's files under its busy flag, one recorded step each:
//
//   move   S -> T          one rename that never replaces (T appeared meanwhile: a merge)
//   merge  S into T (L)    S renamed to S.novra (hidden: no outbound name, so never sent),
//                          its messages or new lines appended to T at L, S.novra removed
//
// The flag records each step before it begins, so a run that finds the flag of a NOVRA that was
// killed knows what to finish: a hidden file is appended unless T already holds it whole, a
// partial append is cut back first, a second name left by a link-and-remove rename is removed.
// Whatever state a kill leaves is safe for the mailer to send as it is: no message is in two
// files it sends.
#pragma once

#include <optional>
#include <vector>

#include "app/busy_flag_hold.h"
#include "app/outbound_look.h"
#include "app/outbound_walk.h"
#include "bso/busy_flag.h"
#include "platform/platform.h"

namespace novra {

/// How the changes of a node's files went: the files changed, in their order, and the skip
/// line of the one the turn stopped at (none when every one was changed).
struct FilesChanged {
  std::vector<Planned> done;
  std::optional<NodeSkip> stopped;
};

/// Each planned file to its new flavour, a recorded step each; the flag removed once all are
/// done. The node's names follow each change.
FilesChanged change_files(FileSystem& files, OutboundUnit& unit,
                          const std::vector<Planned>& planned, BusyFlagHold& flag);

/// What a step that a dead run recorded needs to be over, done under its flag: none once it is
/// over; else the node's skip line.
std::optional<NodeSkip> finish_step(FileSystem& files, const OutboundUnit& unit,
                                    const MoveStep& step, BusyFlagHold& flag);

}  // namespace novra
