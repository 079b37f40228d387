// One stored message file: opened without following a link or blocking, judged by what was
// opened, and held by an owning handle that closes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/folder_search.h"
#include "platform/platform.h"

namespace novra {

/// The first bytes of a message: `bytes` holds as many as were asked for, blanks (32) where the
/// file is shorter. `count` tells how many were read and `err` what stopped the read, kNone for
/// the end of the file.
struct HeaderRead {
  std::string bytes;
  std::size_t count = 0;
  SysErr err = SysErr::kNone;
  int16_t critical_error = 0;
};

/// A write: complete, stopped short (a full disk, or an ordinary error), or the critical error
/// that ends the run (25 write fault, 70 write-protected medium).
struct HeaderWrite {
  bool complete = false;
  int16_t critical_error = 0;
};

class MessageFile {
 public:
  /// Opens the entry that `search` has just found, from the folder the search has open, and
  /// judges what it is (MessageOpen says what may be done with it). A file opened only to be
  /// judged (`for_update` false) is opened for reading: its outcome is kOpened for a regular
  /// file that the DOS rules would let NOVRA write.
  [[nodiscard]] static struct MessageOpen open(FileSystem& files, const FolderSearch& search,
                                               const FoundEntry& entry, bool for_update = true);

  MessageFile(MessageFile&& other) noexcept;
  MessageFile& operator=(MessageFile&& other) noexcept;
  MessageFile(const MessageFile&) = delete;
  ~MessageFile();

  /// Reads the first `size` bytes of the file, from its start whatever was read before. The
  /// bytes go into `buffer` (its contents do not matter; a buffer of an earlier read given back
  /// spares an allocation).
  [[nodiscard]] HeaderRead read_start(std::size_t size, std::string buffer = {});
  /// Writes the bytes at `offset`; nothing else of the file is touched.
  [[nodiscard]] HeaderWrite write_at(int64_t offset, std::string_view bytes);
  /// False once the file has no name left: it was replaced (renamed over) or deleted meanwhile.
  [[nodiscard]] bool still_named();
  /// Closes the file now. An error matters after a write: the bytes may not have reached the
  /// disk. Closing twice does nothing.
  SysErr close();

 private:
  MessageFile(FileSystem& files, int handle, bool write_protected, int64_t size)
      : files_(&files), handle_(handle), write_protected_(write_protected), size_(size) {}

  FileSystem* files_;
  int handle_;
  bool write_protected_;  // opened for reading only, as the medium is write-protected
  int64_t size_;          // its size when opened: a read stops there without one more call
};

/// What an open found. Only kOpened comes with a file, and only a regular file is ever opened
/// for reading and writing or read at all.
struct MessageOpen {
  enum class Outcome {
    kOpened,        // a regular file, open for reading and writing (for reading only on a
                    // write-protected medium: the write is what fails then, as on DOS)
    kReadOnly,      // a regular file without its owner write bit: the DOS read-only bit
    kFolder,        // DOS does not find folders
    kSymbolicLink,  // the name is a symbolic link, which is never followed
    kNotRegular,    // a pipe, a device or a socket
    kNotWritable,   // a regular file that may not be written: `err` says why
    kFailed,        // gone since the search, or any other ordinary error: `err` says which
  };
  Outcome outcome = Outcome::kFailed;
  std::optional<MessageFile> file;
  SysErr err = SysErr::kNone;
  int16_t critical_error = 0;
};

}  // namespace novra
