// The look at a node's files: each name of the node's folder opened without following a link
// and without blocking, and judged by what was opened (or, for a file that is only renamed, by
// its own status); every file a change would touch looked at before the node's flag is made.
// What is found wrong is given back as the node's skip line for its turn to say; a critical
// error of a call ends the run here, naming the outbound and the file. Before any node, what the
// walk of the outbound's folders could not read is said here, for a run and a listing alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/outbound_walk.h"
#include "app/scan_report.h"
#include "bso/outbound_name.h"
#include "dos/dos_errors.h"
#include "platform/platform.h"

namespace novra {

/// One file of a node to change: its name now and the flavour it is to have; once looked at,
/// its size and, for a flow file, the lines it lists.
struct Planned {
  std::string source;
  FileKind kind = FileKind::kPacket;
  OutboundFlavour from = OutboundFlavour::kNormal;
  OutboundFlavour to = OutboundFlavour::kNormal;
  int64_t bytes = 0;
  int64_t listed = 0;  // lines of a flow file
};

/// Where a node's turn stops with its skip line: the file the line names, and why.
struct NodeSkip {
  std::string name;
  Skip why = Skip::kWriteFailed;
};

/// What a name of a node's folder was judged to be, by an open that follows no link (or by its
/// own status).
struct Judged {
  enum class What { kRegular, kLink, kNotRegular, kGone, kFailed, kTooLarge };
  What what = What::kFailed;
  FileStatus status;
  std::string bytes;  // the whole file, when asked for
};

/// How a name is judged: opened only, read whole (kLargestRead at most), or read whole as a busy
/// flag (kLargestFlag at most).
enum class JudgeRead : uint8_t { kOpen, kWhole, kFlag };

/// A name of the node's folder opened without following a link and without blocking; its
/// bytes read when asked for.
Judged judge(FileSystem& files, const OutboundUnit& unit, const std::string& name, JudgeRead read);

/// What a name of the node's folder is by its own status: for a file that is only renamed.
Judged judge_entry(FileSystem& files, const OutboundUnit& unit, const std::string& name);

/// None for a regular file; else the node's skip line for `name`.
std::optional<NodeSkip> refusal_of(const std::string& name, const Judged& judged);

/// Every file a change of the planned files would touch, looked at: a link, a pipe or a device
/// named like an outbound file, or a packet a merge could not take, leaves the whole node as it
/// is (its skip line). The planned files come back with the bytes and lines they hold.
std::variant<std::vector<Planned>, NodeSkip> look_at_files(FileSystem& files,
                                                           const OutboundUnit& unit,
                                                           std::vector<Planned> planned);

/// A critical error of a call on a file of the node's folder ends the run, as every store's
/// does; the report's diagnostic names the node's outbound and the file.
void throw_if_critical_in(SysErr err, DosCall call, const OutboundUnit& unit,
                          const std::string& name);

/// What the walk of `places` could not read, said on standard error before any node, for a run
/// and a listing alike: a network's folder that failed (one that is missing has no mail yet,
/// and is said only when no other could be read either), then the zone and point folders
/// passed over. A device that failed ends the run, naming the network's folder as the outbound.
/// False when no network's folder could be read: there is no node to look at.
bool said_unread_folders(Output& out, const OutboundWalk& walk, const OutboundPlaces& places);

}  // namespace novra
