// Reading and writing an open file of the outbound: whole, in bounded pieces, so that what a
// run holds of a file is what the file gave and a file of any size costs the run no more than
// the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/outbound_walk.h"
#include "dos/dos_errors.h"
#include "platform/open_file.h"
#include "platform/platform.h"

namespace novra {

// The most of a packet or a flow file NOVRA reads, to merge it or to count a flow file's lines:
// far more than any netmail packet or list of files to send holds, and a bound on what a file
// of any size (a sparse one costs its maker nothing) can make the run take. A larger file
// leaves its node as it is.
inline constexpr int64_t kLargestRead = int64_t{64} << 20;
// The target of a merge a stopped run began may hold a part of the source after its own bytes.
inline constexpr int64_t kLargestMergeTarget = 2 * kLargestRead;
// Files are read in pieces of this size, so that what the run holds is what the file gave.
inline constexpr std::size_t kReadPiece = std::size_t{1} << 20;

/// A name of an outbound folder, opened through the folder's handle without following a link
/// and without blocking, and judged by the status of what was opened.
struct Opened {
  enum class What : uint8_t { kRegular, kLink, kNotRegular, kGone, kFailed };
  What what = What::kFailed;
  SysErr err = SysErr::kNone;         // what the system said, where a call failed
  DosCall call = DosCall::kOpen;      // and which: the open, or the status of what it opened
  FileStatus status;                  // once opened
  std::optional<OpenFile> file;       // open while the caller holds it: a regular file only
};
Opened open_judged(FileSystem& files, const OutboundFolder& folder, const std::string& name,
                   OpenMode mode);

/// Reads a whole open file of `size` bytes (no more than kLargestMergeTarget: the callers judge
/// the size first), in pieces. Fewer bytes where it was cut meanwhile.
Result<std::string> read_whole(FileSystem& files, int handle, int64_t size);

/// How a whole write went: whether every byte went, and what the system said when a call
/// failed (kNone where it only wrote fewer bytes than asked).
struct Written {
  bool whole = false;
  SysErr err = SysErr::kNone;
};

/// Writes all of `bytes` at `offset`.
Written write_whole(FileSystem& files, int handle, int64_t offset, std::string_view bytes);

}  // namespace novra
