// The platform seam built on POSIX: each method is one system call and its errno.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

/// Standard output, file descriptor 1.
class PosixConsole final : public Console {
 public:
  IoResult write(std::string_view bytes) override;
};

/// Ticks from the monotonic clock, time of day from the local time.
class PosixClock final : public Clock {
 public:
  uint32_t ticks() override;
  void sleep_until_next_tick() override;
  LocalTime local_time() override;
};

/// Files through open/read/write/lseek/close, folders through opendir/readdir. Relative paths
/// are taken from `base` (the process's current folder by default), so a test can point a run at
/// a temporary folder without changing the process's current folder.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(const std::string& base = ".");
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  OpenResult open(const std::string& path, OpenMode mode) override;
  IoResult read(int handle, char* buffer, std::size_t size) override;
  IoResult write(int handle, const char* data, std::size_t size) override;
  SysErr seek(int handle, int64_t offset) override;
  IoResult write_at(int handle, int64_t offset, const char* data, std::size_t size) override;
  SysErr close(int handle) override;
  StatResult stat(const std::string& path) override;
  FolderResult open_folder(const std::string& path) override;
  FolderEntry read_folder(int folder) override;
  void close_folder(int folder) override;
  StatResult stat_in(int folder, const std::string& folder_path,
                     const std::string& name) override;
  OpenResult open_in(int folder, const std::string& folder_path, const std::string& name,
                     OpenMode mode) override;

 private:
  bool is_open_folder(int folder) const;

  int base_fd_;
  std::vector<DIR*> folders_;  // a folder handle is an index into this table
};

/// Makes sure descriptors 0, 1 and 2 are open (on /dev/null when they were closed), so that no
/// file the program opens can take the number of standard output.
void reserve_standard_descriptors();

/// Broken pipes on standard output are then ordinary write errors, not the end of the process.
void ignore_broken_pipes();

}  // namespace novra
