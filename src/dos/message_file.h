// One file of a netmail store (a stored message, a JAM base's header or index file): opened
// without following a link or blocking, judged by what was opened (open_shared), and held by an
// owning handle that closes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace novra {

class MessageFile {
 public:
  /// Opens the entry `name` of the folder `folder_path` that the handle `folder` has open (-1
  /// for none: the whole path is used), and judges what it is (MessageOpen says what may be done
  /// with it). A file opened only to be judged (`for_update` false) is opened for reading: its
  /// outcome is kOpened for a regular file that the DOS rules would let NOVRA write.
  [[nodiscard]] static struct MessageOpen open(FileSystem& files, int folder,
                                               const std::string& folder_path,
                                               const std::string& name, bool for_update = true);

  MessageFile(MessageFile&& other) noexcept;
  MessageFile& operator=(MessageFile&& other) noexcept;
  MessageFile(const MessageFile&) = delete;
  ~MessageFile();

  /// Reads the first `size` bytes of the file into `bytes`, from its start whatever was read
  /// before: `bytes` holds `size` bytes afterwards, blanks (32) where the file is shorter (what
  /// it held before does not matter: a buffer of an earlier read spares an allocation). Gives
  /// how many were read, or the error that stopped the read.
  Result<std::size_t> read_start(std::size_t size, std::string& bytes);
  /// Reads up to `size` bytes from `offset` into `bytes`, which holds what was read afterwards:
  /// fewer bytes only at the end of the file. Gives how many, or the error that stopped the read.
  Result<std::size_t> read_at(int64_t offset, std::size_t size, std::string& bytes);
  /// The same bytes as read_at, for many small reads of one file in a row: through the file
  /// system's window for reading in place (FileSystem::read_in_place).
  Result<std::size_t> read_in_place(int64_t offset, std::size_t size, std::string& bytes);
  /// The file's size when it was opened.
  int64_t size() const { return size_; }
  /// The file's size now, by a status call of the open file.
  Result<int64_t> current_size();
  /// The write lock on byte 0 that JAM programs take, tried once without waiting: kLocked while
  /// another program holds it. Closing the file gives it up too.
  SysErr try_lock_first_byte();
  SysErr unlock_first_byte();
  /// Writes the bytes at `offset`, nothing else of the file; gives how many the file took (fewer
  /// on a full disk, which DOS does not call an error), or the error that stopped the write.
  Result<std::size_t> write_at(int64_t offset, std::string_view bytes);
  /// Writes the bytes over ones the file holds, one of many small writes in a row: all of them,
  /// or none (0) where the file no longer reaches past them, so it is never made longer
  /// (FileSystem::write_in_place).
  Result<std::size_t> write_in_place(int64_t offset, std::string_view bytes);
  /// Puts the two bytes `word` at `offset` if the file still begins with `expected` (the bytes
  /// the change was decided on, the old word among them), in one atomic step; never makes the
  /// file longer (FileSystem::swap_word_at).
  Result<WordSwap> swap_word(int64_t offset, std::string_view expected, std::string_view word);
  /// What the open file is now (a status call of it): its size, which file on which device.
  Result<FileStatus> status();
  /// False once the file has no name left: it was replaced (renamed over) or deleted meanwhile.
  [[nodiscard]] bool still_named();
  /// Closes the file now. An error matters after a write: the bytes may not have reached the
  /// disk. Closing twice does nothing.
  SysErr close();

 private:
  MessageFile(FileSystem& files, int handle, bool write_protected, int64_t size)
      : files_(&files), handle_(handle), write_protected_(write_protected), size_(size) {}
  /// The error of a write as the program sees it.
  SysErr write_error(SysErr err) const;

  FileSystem* files_;
  int handle_;
  bool write_protected_;  // opened for reading only, as the medium is write-protected
  int64_t size_;          // its size when opened: a read stops there without one more call
};

/// What an open found (open_shared, platform/shared_file.h, judges it). Only kOpened, kReadOnly
/// and kNotWritable come with a file, and only a regular file is ever opened for reading and
/// writing or read at all. The outcome is the verdict; `err` is only ever what a system call
/// said.
struct MessageOpen {
  enum class Outcome {
    kOpened,        // a regular file, open for reading and writing (for reading only on a
                    // write-protected medium: the write is what fails then, as on DOS)
    kReadOnly,      // a regular file without its owner write bit: the DOS read-only bit (the
                    // file comes with it, for a store that reads such a file all the same)
    kFolder,        // DOS does not find folders
    kSymbolicLink,  // the name is a symbolic link, which is never followed
    kNotRegular,    // a pipe, a device or a socket
    kNotWritable,   // a regular file that may be read but not written: `err` says why; the
                    // file comes open for reading, so that it can be decided
    kNotReadable,   // a file that may not even be read (permission, a lock): `err` says why
    kFailed,        // gone since the search, or any other ordinary error: `err` says which
  };
  Outcome outcome = Outcome::kFailed;
  std::optional<MessageFile> file;
  // What the system said where a call refused it (kNotWritable, kNotReadable, kFailed; the
  // open's own answer for a link, a folder or a socket); kNone where the status of the open file
  // decided (a folder, a pipe, the read-only bit).
  SysErr err = SysErr::kNone;
};

}  // namespace novra
