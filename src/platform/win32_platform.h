// The platform seam built on Win32: the console through the standard handles, the clock from the
// performance counter, files and folders through the wide-character file API. Paths and
// arguments are UTF-16 there and UTF-8 bytes everywhere else; this file and its .cpp are where
// the two meet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/slots.h"

namespace novra {

/// Standard output or standard error, through its handle. A closed or redirected handle behaves
/// as on Linux: bytes to a file or pipe go out as they are, a missing handle is an ordinary
/// write error.
class Win32Console final : public Console {
 public:
  enum class Stream { kOutput, kError };
  explicit Win32Console(Stream stream) : stream_(stream) {}
  Result<std::size_t> write(std::string_view bytes) override;
  bool is_terminal() const override;

 private:
  Stream stream_;
};

/// Ticks at the PC timer rate from the performance counter; the time of day from the local time.
class Win32Clock final : public Clock {
 public:
  Win32Clock();
  uint32_t ticks() override;
  LocalTime local_time() override;
  int64_t unix_time() override;

 protected:
  void sleep_until_next_tick() override;

 private:
  uint64_t timer_cycles();  // the performance counter in PC timer cycles (1,193,182 Hz)
  int64_t frequency_ = 1;
};

/// Files through CreateFileW, ReadFile and WriteFile, folders through FindFirstFileExW. A handle
/// or a folder handle is a slot of a table of the system's handles. Relative paths are taken
/// from `base` (the process's current folder by default).
class Win32FileSystem final : public FileSystem {
 public:
  struct Folder;  // what a folder handle holds

  explicit Win32FileSystem(const std::string& base = ".");
  ~Win32FileSystem() override;
  Win32FileSystem(const Win32FileSystem&) = delete;
  Win32FileSystem& operator=(const Win32FileSystem&) = delete;

  Result<int> open(const std::string& path, OpenMode mode) override;
  Result<std::size_t> read_at(int handle, int64_t offset, char* buffer, std::size_t size) override;
  Result<std::size_t> write_at(int handle, int64_t offset, const char* data,
                               std::size_t size) override;
  /// GetFileSizeEx and WriteFile: the size is all the check needs of the file.
  Result<std::size_t> write_in_place(int handle, int64_t offset, const char* data,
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
  /// The Read-only attribute, the permission a file commonly carries here, is judged as the DOS
  /// bit on the open file; a security descriptor that denies writing is seen only by an open
  /// for writing, so this gives kNone.
  SysErr may_write_in(int folder, const std::string& folder_path,
                      const std::string& name) override;
  /// The folder opened as itself (a reparse point is not followed) and judged by that handle's
  /// information, then listed. The handle is kept while the folder is open, shared for reading
  /// and writing but not for deleting: no program can rename or remove the folder meanwhile, so
  /// that its path goes on naming the folder that was opened, and the calls below take the names
  /// of its files from that path.
  Result<int> open_folder_in(int folder, const std::string& name) override;
  /// The name opened as itself (a reparse point is not followed) for its status, and closed.
  Result<FileStatus> stat_in(int folder, const std::string& name) override;
  Result<int> create_new_in(int folder, const std::string& name) override;
  SysErr link_in(int folder, const std::string& from, const std::string& to) override;
  /// MoveFileExW without MOVEFILE_REPLACE_EXISTING: one rename that never replaces.
  SysErr rename_new_in(int folder, const std::string& from, const std::string& to) override;
  SysErr remove_in(int folder, const std::string& name) override;
  SysErr truncate(int handle, int64_t size) override;
  Result<int> open_for_append(const std::string& path) override;
  Result<std::size_t> append_to(int handle, const char* data, std::size_t size) override;

 private:
  Result<int> open_path(const std::wstring& path, OpenMode mode, bool no_links);
  std::wstring full(const std::string& path) const;
  /// The whole path of a name in an open folder (kNoFolder: the name is a path); empty for a
  /// folder handle that is not open.
  std::wstring full_in(int folder, const std::string& name) const;
  /// A listing of the folder at a whole path.
  Result<int> list_at(const std::wstring& path, void* held);
  int keep(void* handle);
  void* handle_of(int handle) const;

  std::string base_;
  Slots<void*> handles_;  // HANDLE; a file's number is its slot + 3
  Slots<Folder*> folders_;
};

/// Process ids through GetCurrentProcessId and OpenProcess.
class Win32Processes final : public Processes {
 public:
  uint32_t own_id() override;
  bool alive(uint32_t id) override;
};

/// Ctrl-C, Ctrl-Break and the console's close, held back by a console control handler while a
/// change is made or console bytes are pending, and let through again (the process then ends as
/// it would have).
class Win32Signals final : public Signals {
 public:
  void hold() override;
  void release() override;
  bool waiting() const override;
  bool held() const override;
  void output_pending(bool pending) override;
  bool time_up() const override;
};

/// The process's own platform on Windows.
class Win32System {
 public:
  Win32System();
  Platform platform() { return platform_with(clock_); }
  Platform platform_with(Clock& clock) { return {out_, err_, clock, files_, signals_, processes_}; }

 private:
  Win32Console out_{Win32Console::Stream::kOutput};
  Win32Console err_{Win32Console::Stream::kError};
  Win32Clock clock_;
  Win32FileSystem files_;
  Win32Signals signals_;
  Win32Processes processes_;
};

/// The program's arguments without its name, as UTF-8 bytes.
std::vector<std::string> arguments_of(int argc, wchar_t** argv);

/// UTF-8 bytes and UTF-16 as the system takes them; bytes that are no UTF-8 are kept one to one
/// (as Latin-1), so that every name the system gives comes back to it unchanged.
std::wstring wide_of(std::string_view bytes);
std::string bytes_of(std::wstring_view wide);

}  // namespace novra
