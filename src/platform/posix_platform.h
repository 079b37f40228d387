// The platform seam built on POSIX: each method one system call where POSIX has one for it (the
// others are listed in docs/design.md), and its errno.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/slots.h"

namespace novra {

/// Standard output (descriptor 1) or standard error (2).
class PosixConsole final : public Console {
 public:
  explicit PosixConsole(int descriptor) : descriptor_(descriptor) {}
  /// The first write of a long output to a pipe first asks for a larger pipe (Linux).
  Result<std::size_t> write(std::string_view bytes) override;
  bool is_terminal() const override;

 private:
  int descriptor_;
  bool pipe_grown_ = false;  // a larger pipe was asked for
};

/// Ticks from the monotonic clock, time of day from the local time.
class PosixClock final : public Clock {
 public:
  uint32_t ticks() override;
  LocalTime local_time() override;
  int64_t unix_time() override;

 protected:
  void sleep_until_next_tick() override;
};

/// Files through open/pread/pwrite/close, folders through opendir/readdir. Relative paths
/// are taken from `base` (the process's current folder by default), so a test can point a run at
/// a temporary folder without changing the process's current folder.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(const std::string& base = ".");
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  Result<int> open(const std::string& path, OpenMode mode) override;
  Result<std::size_t> read_at(int handle, int64_t offset, char* buffer, std::size_t size) override;
  Result<std::size_t> write_at(int handle, int64_t offset, const char* data,
                               std::size_t size) override;
  /// Through the window read in place last where it holds the bytes, else through a window of
  /// up to 256 KiB of the file mapped shared, made anew (after a status call) when a write falls
  /// outside it; pwrite where the file cannot be mapped.
  Result<std::size_t> write_in_place(int handle, int64_t offset, const char* data,
                                     std::size_t size) override;
  /// Through a window of up to 256 KiB of the file mapped for reading, made anew (after a status
  /// call) when a read falls outside it; pread where the file cannot be mapped or was cut below
  /// the window meanwhile.
  Result<std::size_t> read_in_place(int handle, int64_t offset, char* buffer,
                                    std::size_t size) override;
  Result<WordSwap> swap_word_at(int handle, int64_t offset, std::string_view expected,
                                uint16_t desired) override;
  SysErr close(int handle) override;
  Result<FileStatus> stat(const std::string& path) override;
  Result<FileStatus> stat_open(int handle) override;
  Result<int> try_lock(const std::string& path) override;
  SysErr try_lock_first_byte(int handle) override;
  SysErr unlock_first_byte(int handle) override;
  SysErr try_lock_folder(int folder) override;
  Result<int> open_folder(const std::string& path) override;
  Result<std::optional<FolderEntry>> read_folder(int folder) override;
  void close_folder(int folder) override;
  Result<int> open_in(int folder, const std::string& folder_path, const std::string& name,
                      OpenMode mode) override;
  /// faccessat(W_OK) with the effective ids, as the open would be judged: root may write any
  /// file of a writable file system.
  SysErr may_write_in(int folder, const std::string& folder_path,
                      const std::string& name) override;
  /// openat with O_DIRECTORY and O_NOFOLLOW, fstat of what it opened, and fdopendir.
  Result<int> open_folder_in(int folder, const std::string& name) override;
  /// fstatat with AT_SYMLINK_NOFOLLOW.
  Result<FileStatus> stat_in(int folder, const std::string& name) override;
  Result<int> create_new_in(int folder, const std::string& name) override;
  SysErr link_in(int folder, const std::string& from, const std::string& to) override;
  /// renameat2 with RENAME_NOREPLACE; where the file system or the kernel has no such rename
  /// (EINVAL, ENOSYS), linkat and unlinkat.
  SysErr rename_new_in(int folder, const std::string& from, const std::string& to) override;
  SysErr remove_in(int folder, const std::string& name) override;
  SysErr truncate(int handle, int64_t size) override;
  Result<int> open_for_append(const std::string& path) override;
  Result<std::size_t> append_to(int handle, const char* data, std::size_t size) override;

 private:
  /// The pages of a file written in place last, mapped shared.
  struct InPlaceWindow {
    int handle = -1;
    char* pages = nullptr;
    int64_t start = 0;       // the file offset of the first mapped byte
    std::size_t length = 0;  // within the file as it was when mapped
    bool written = false;    // a store was made through it
  };
  void drop_window();
  /// Sets the time of the last change of the file last written in place, where it is due.
  void set_change_time();
  /// The pages of a file read in place last, mapped for reading, and for writing where its
  /// descriptor allows it.
  struct ReadWindow {
    int handle = -1;
    char* pages = nullptr;
    int64_t start = 0;       // the file offset of the first mapped byte
    std::size_t length = 0;  // within the file as it was when mapped
    bool writable = false;   // stores in place may go through it
  };
  void drop_read_window();
  /// The descriptor names in a folder are taken from: the open folder's, the current folder's
  /// for kNoFolder, -1 (EBADF) for a handle that is not open.
  int descriptor_of(int folder) const;
  /// A folder descriptor as a folder handle (fdopendir), closed when it cannot be one.
  Result<int> take_folder(int fd);

  int base_fd_;
  Slots<DIR*> folders_;  // a folder handle is a slot of this table
  InPlaceWindow window_;
  ReadWindow read_window_;
  int time_due_ = -1;  // the file written in place whose time of change is not yet set
};

/// Process ids through getpid and kill with signal 0.
class PosixProcesses final : public Processes {
 public:
  uint32_t own_id() override;
  bool alive(uint32_t id) override;
};

/// Interrupt, terminate and hang-up held back by a handler while a change is made or console
/// bytes are pending, and let through again: they then do what they would have done (by
/// default, end the process). One per process: the handlers are the process's, SIGALRM's too
/// once a signal waits.
class PosixSignals final : public Signals {
 public:
  PosixSignals();
  void hold() override;
  void release() override;
  bool waiting() const override;
  bool held() const override;
  void output_pending(bool pending) override;
  bool time_up() const override;
};

/// The process's own platform: standard output and error, the real clock, files from the current
/// folder. Made first thing in main, it also guards the process: descriptors 0, 1 and 2 are made
/// open (on /dev/null when they were closed), so that no file the program opens can take the
/// number of standard output; and a broken pipe on standard output becomes an ordinary write
/// error instead of the end of the process.
class PosixSystem {
 public:
  enum class Guards { kOn, kOff };  // kOff only for the test that shows what the guards catch
  explicit PosixSystem(Guards guards = Guards::kOn);

  Platform platform() { return platform_with(clock_); }
  /// The same with another clock (an instant one, for whole runs of the real program in tests).
  Platform platform_with(Clock& clock) { return {out_, err_, clock, files_, signals_, processes_}; }

 private:
  PosixConsole out_{1};
  PosixConsole err_{2};
  PosixClock clock_;
  PosixFileSystem files_;
  PosixSignals signals_;
  PosixProcesses processes_;
};

/// The program's arguments without its name.
std::vector<std::string> arguments_of(int argc, char** argv);

}  // namespace novra
