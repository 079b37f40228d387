// A file that other programs share (a stored message, a JAM base's file, an outbound file, a
// flag, binkd's record of its tries, NOVRA.CFG, binkd's configuration): opened without following
// a link that its name is and without blocking, judged by the status of what was opened (never
// by what its name stood for a moment before), and read up to a bound. Every store, the listing
// and the configuration reads open such files here, and only here.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/open_file.h"
#include "platform/platform.h"

namespace novra {

/// Why a shared file was not opened, or not read: a verdict of this program's (on what the open
/// file's status says, or its size), or what a system call said.
struct SharedRefusal {
  enum class Why : uint8_t {
    kMissing,     // no such name (it went since it was listed, or was never there)
    kLink,        // the name is a symbolic link, which is never followed
    kFolder,      // a folder
    kNotRegular,  // a pipe, a device or a socket
    kTooLarge,    // larger than the reader's bound (a read of the whole file only)
    kDenied,      // permission, or another program's lock: `err` says which
    kFailed,      // any other error of a call: `err` says which
  };
  /// The call that said it: the open, the status of what it opened, a read, or the status of
  /// the name itself (judge_name).
  enum class Call : uint8_t { kOpen, kStatus, kRead, kEntry };

  Why why = Why::kFailed;
  SysErr err = SysErr::kNone;  // what the system said; kNone for a verdict on the open file
  Call call = Call::kOpen;
};

/// A regular file, open, with the status its handle gave when it was judged.
struct SharedFile {
  OpenFile file;
  FileStatus status;
};

/// A regular file's bytes (all of it, or its first ones) and its status when opened.
struct SharedBytes {
  std::string bytes;
  FileStatus status;
};

using SharedOpen = std::variant<SharedFile, SharedRefusal>;
using SharedRead = std::variant<SharedBytes, SharedRefusal>;
using SharedName = std::variant<FileStatus, SharedRefusal>;

/// How much of the file a read takes.
enum class ReadBound : uint8_t {
  kWhole,  // all of it: a file larger than the bound is refused (kTooLarge)
  kFirst,  // its first bytes, up to the bound, whatever its size
};

/// Opens `name` in the folder that `folder` has open (kNoFolder: `folder_path + name` is a path
/// from the current folder, whose folder parts may be links: the last part never is followed),
/// never following a link that the name is, never blocking, and keeps it only when the open
/// file's own status says it is a regular file: the "open and judge" half, for a caller that
/// goes on with the handle (to write, to lock, to read in its own way).
SharedOpen open_shared(FileSystem& files, int folder, const std::string& folder_path,
                       const std::string& name, OpenMode mode);

/// Opens as open_shared (for reading) and reads the file: whole, when it is at most `bound`
/// bytes, or its first `bound` bytes. The read goes by the size the open file's status gave, so a
/// file that grows meanwhile never makes it read more; one cut meanwhile gives fewer bytes.
SharedRead read_shared(FileSystem& files, int folder, const std::string& folder_path,
                       const std::string& name, int64_t bound, ReadBound how);

/// What a name of an open folder is by its own status (fstatat, a link not followed), without
/// opening it: for a file that is only renamed or counted. The status of a regular file, or why
/// it is none (kLink, kFolder, kNotRegular; kMissing, kDenied, kFailed as the call said).
SharedName judge_name(FileSystem& files, int folder, const std::string& name);

/// Reads `size` bytes of an open file from its start, in pieces of at most kSharedReadPiece, so
/// that what is held is what the file gave: fewer where it ends first (cut meanwhile), or the
/// error that stopped a read.
Result<std::string> read_from_start(FileSystem& files, int handle, int64_t size);
inline constexpr std::size_t kSharedReadPiece = std::size_t{1} << 20;

}  // namespace novra
