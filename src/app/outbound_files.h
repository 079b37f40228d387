// The bounds of what a run reads of an outbound file (opened and read as every shared file is,
// platform/shared_file.h), and the whole write of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace novra {

// The most of a packet or a flow file NOVRA reads, to merge it or to count a flow file's lines:
// far more than any netmail packet or list of files to send holds, and a bound on what a file
// of any size (a sparse one costs its maker nothing) can make the run take. A larger file
// leaves its node as it is.
inline constexpr int64_t kLargestRead = int64_t{64} << 20;
// The target of a merge a stopped run began may hold a part of the source after its own bytes.
inline constexpr int64_t kLargestMergeTarget = 2 * kLargestRead;
// The most of a busy flag NOVRA reads: its own are 256 bytes, another program's a process id
// and a name. Whoever may write the outbound may make a flag of any size; one past this is no
// NOVRA's, and is left alone as another program's flag without being read.
inline constexpr int64_t kLargestFlag = 4096;

/// How a whole write went: whether every byte went, and what the system said when a call
/// failed (kNone where it only wrote fewer bytes than asked).
struct Written {
  bool whole = false;
  SysErr err = SysErr::kNone;
};

/// Writes all of `bytes` at `offset`.
Written write_whole(FileSystem& files, int handle, int64_t offset, std::string_view bytes);

}  // namespace novra
