// One stored message file, open for reading and writing: an owning handle that closes itself.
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
/// file is shorter. `complete` when all were read; otherwise `count` tells how many and `err`
/// what stopped the read, kNone for the end of the file.
struct HeaderRead {
  std::string bytes;
  std::size_t count = 0;
  SysErr err = SysErr::kNone;
  int16_t critical_error = 0;
};

/// A header write: complete, stopped short (a full disk, or an ordinary error), or the critical
/// error that ends the run (25 write fault, 70 write-protected medium).
struct HeaderWrite {
  bool complete = false;
  int16_t critical_error = 0;
};

class MessageFile {
 public:
  /// Opens for reading and writing the entry that `search` has just found, from the folder the
  /// search has open. On a write-protected medium the file is opened for reading, as DOS does:
  /// the write is what fails then.
  [[nodiscard]] static struct MessageOpen open(FileSystem& files, const FolderSearch& search,
                                        const FoundEntry& entry);

  MessageFile(MessageFile&& other) noexcept;
  MessageFile& operator=(MessageFile&& other) noexcept;
  MessageFile(const MessageFile&) = delete;
  ~MessageFile();

  /// Reads the first `size` bytes, from the start of the file.
  [[nodiscard]] HeaderRead read_start(std::size_t size);
  /// Writes the bytes at the start of the file; nothing after them is touched.
  [[nodiscard]] HeaderWrite write_start(std::string_view bytes);
  /// Closes the file now. An error matters after a write: the bytes may not have reached the
  /// disk. Closing twice does nothing.
  SysErr close();

 private:
  MessageFile(FileSystem& files, int handle, bool write_protected, int64_t size_seen)
      : files_(&files), handle_(handle), write_protected_(write_protected), size_seen_(size_seen) {}

  FileSystem* files_;
  int handle_;
  bool write_protected_;  // opened for reading only, as the medium is write-protected
  int64_t size_seen_;     // the size the search saw: a read stops there without one more call
};

/// An open that worked, one that DOS reports as an ordinary error (the file is passed over), or
/// the critical error (57) of a failing device.
struct MessageOpen {
  std::optional<MessageFile> file;
  SysErr err = SysErr::kNone;
  int16_t critical_error = 0;
};

}  // namespace novra
