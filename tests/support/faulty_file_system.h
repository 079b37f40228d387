// A file system that wraps another one and makes chosen calls fail the way a real disk, kernel
// or a second program makes them fail: an error instead of the call, a short transfer, a signal
// arriving during every call, or something done to the file just before the call reaches it.
// It also keeps a log of every open and of the handles left open, whatever it wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

enum class FsCall : uint8_t {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kStat,
  kOpenFolder,
  kReadFolder,
  kCloseFolder,
  kLockFirstByte,  // try_lock_first_byte and unlock_first_byte
  kCreate,
  kLink,
  kRename,
  kRemove,
  kTruncate,
  kAny,  // a fault on every kind of call
};

/// One planned fault.
struct Fault {
  FsCall call = FsCall::kOpen;
  /// Only calls on this file or folder: its whole path, or its last parts after a "/" ("17.MSG",
  /// "NETMAIL/17.MSG"); empty for any. Read, write and close go by the path their handle was
  /// opened with.
  std::string path;
  /// Open only: only opens asking to write (read and write, or write only).
  bool writing_only = false;
  /// Which of the matching calls: 1 the first, 2 the second, ...; 0 every one.
  int nth = 1;
  /// What the call gives instead of doing its work; none: the call goes on after `before`.
  std::optional<SysErr> err;
  /// Read or write only: the call first moves this many bytes (at most what was asked) and
  /// reports them without an error; `err` then comes from the next read or write of the handle,
  /// as a disk that fills up in the middle of a write does. Zero gives `err` at once.
  std::optional<std::size_t> short_count;
  /// Done just before the matching call reaches the wrapped file system, with the call's path:
  /// another program deleting the file, a mailer appending to it.
  std::function<void(const std::string& path)> before;
};

/// The plain rule: every call of a kind (on `path`, or any) fails with `err`.
Fault fails(FsCall call, SysErr err, std::string path = "");
/// Only the first call of the kind (on `path`, or any) fails with `err`.
Fault first_fails(FsCall call, SysErr err, std::string path = "");

/// Every open asking to write (on `path`, or any) fails with `err`, as on a write-protected
/// medium; opens for reading go on.
Fault every_open_for_writing_fails(SysErr err, std::string path = "");
/// The first write of the file moves `k` bytes and reports them, then the disk is full: the next
/// write of the handle gives kNoSpace (with `k` 0, that first write itself).
Fault short_write(std::string path, std::size_t k);

/// The rule "the file changes between two calls": just before the `nth` call of kind `call` on
/// `path` reaches the file system, `change` is done to the file, as another program rewriting,
/// truncating or replacing a message between NOVRA's read of it and its write does.
Fault file_changes_before(FsCall call, int nth, std::string path,
                          std::function<void(const std::string& path)> change);

struct OpenRecord {
  std::string path;
  OpenMode mode;
  SysErr err;
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}
  /// A killed run's end, as a process's: the handles it left open are closed, and the locks
  /// they held go with them.
  ~FaultyFileSystem() override {
    if (!killed_) return;
    for (const auto& [handle, path] : handle_paths_) (void)inner_.close(handle);
  }
  FaultyFileSystem(const FaultyFileSystem&) = delete;
  FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

  /// Faults are tried in the order added; the first that matches a call decides it.
  void add(Fault fault) { faults_.push_back({std::move(fault), 0}); }
  /// Every call of these kinds is first interrupted by a signal (kInterrupted) and does its work
  /// only when made again.
  void interrupt_every(std::set<FsCall> calls) { interrupted_ = std::move(calls); }
  /// Every read and write moves at most this many bytes (0: no limit).
  void limit_transfers(std::size_t bytes) { max_transfer_ = bytes; }
  /// A kill -9 in the `nth` call that changes a file or a folder (a write or a word swap, a
  /// truncate, a create, a link, a rename or a removal; 1 the first): a write moves the first
  /// half of its bytes, any other such call does nothing. From then on nothing reaches the
  /// wrapped file system: that call and every later one fail with kIo, so that whatever the
  /// run does after it (its error paths, its destructors) changes no file, as after a real kill.
  void kill_at(int nth) { kill_at_ = nth; }
  bool killed() const { return killed_; }
  /// The calls that changed something, so far.
  int changes() const { return changes_; }

  /// How many times a planned fault (an error, a short transfer or a `before` action) fired.
  int fired() const { return fired_; }
  int calls(FsCall call) const;
  const std::vector<OpenRecord>& opens() const { return opens_; }
  /// Files and folders opened through this wrapper and not closed.
  int open_handles() const { return static_cast<int>(handle_paths_.size()); }
  int open_folders() const { return static_cast<int>(folder_paths_.size()); }

  Result<int> open(const std::string& path, OpenMode mode) override;
  /// An open in a folder is an open of its whole path, made by the wrapped file system's own
  /// open_in (which never follows a link).
  Result<int> open_in(int folder, const std::string& folder_path, const std::string& name,
                      OpenMode mode) override;
  /// A read at an offset is a read.
  Result<std::size_t> read_at(int handle, int64_t offset, char* buffer, std::size_t size) override;
  Result<std::size_t> write_at(int handle, int64_t offset, const char* data,
                               std::size_t size) override;
  /// A swap is the attribute write (FsCall::kWrite): a fault with a short count writes nothing
  /// and gives its error, as a swap is never partial.
  Result<WordSwap> swap_word_at(int handle, int64_t offset, std::string_view expected,
                                uint16_t desired) override;
  /// A close fault still closes the file, as a kernel does, and reports the error.
  SysErr close(int handle) override;
  Result<FileStatus> stat(const std::string& path) override;
  /// The status of an open file is a status call on its path.
  Result<FileStatus> stat_open(int handle) override;
  Result<int> try_lock(const std::string& path) override;
  SysErr try_lock_first_byte(int handle) override;
  SysErr unlock_first_byte(int handle) override;
  /// Asked of the wrapped file system as it is: a fault of the open is the open's.
  SysErr may_write_in(int folder, const std::string& folder_path,
                      const std::string& name) override {
    return inner_.may_write_in(folder, folder_path, name);
  }
  SysErr try_lock_folder(int folder) override;
  Result<int> open_folder(const std::string& path) override;
  Result<std::optional<FolderEntry>> read_folder(int folder) override;
  void close_folder(int folder) override;
  /// The calls in an open folder go by the folder's path (as it was opened) and the name: a
  /// fault on "outb/00fa0002.bsy" takes remove_in(outb, "00fa0002.bsy").
  Result<int> open_folder_in(int folder, const std::string& name) override;
  Result<FileStatus> stat_in(int folder, const std::string& name) override;
  Result<int> create_new_in(int folder, const std::string& name) override;
  SysErr link_in(int folder, const std::string& from, const std::string& to) override;
  SysErr rename_new_in(int folder, const std::string& from, const std::string& to) override;
  SysErr remove_in(int folder, const std::string& name) override;
  SysErr truncate(int handle, int64_t size) override;
  /// An open for appending is an open for writing (FsCall::kOpen), its append a write.
  Result<int> open_for_append(const std::string& path) override;
  Result<std::size_t> append_to(int handle, const char* data, std::size_t size) override;

 private:
  /// A change call: counted, and the kill when it is the one; true when it may go on.
  void change_call();
  SysErr simple(FsCall call, const std::string& path, const std::function<SysErr()>& inner_call);
  struct Planned {
    Fault fault;
    int seen = 0;  // matching calls so far
  };

  /// The fault that takes this call, after running its `before` action; none for a plain call.
  const Fault* take(FsCall call, const std::string& path, bool writing = false);
  /// True when this call is to be interrupted first.
  bool interrupt(FsCall call);
  std::string handle_path(int handle) const;
  /// The path of a name in an open folder, for the faults ("." is the folder itself).
  std::string path_in(int folder, const std::string& name) const;
  Result<int> open_as(const std::string& path, OpenMode mode,
                      const std::function<Result<int>()>& inner_open);
  Result<std::size_t> transfer(FsCall call, int handle, std::size_t size,
                               const std::function<Result<std::size_t>(std::size_t)>& move);

  FileSystem& inner_;
  std::vector<Planned> faults_;
  std::set<FsCall> interrupted_;
  bool interrupted_last_ = false;
  std::size_t max_transfer_ = 0;
  int fired_ = 0;
  std::map<FsCall, int> calls_;
  std::vector<OpenRecord> opens_;
  std::map<int, std::string> handle_paths_;
  std::map<int, std::string> folder_paths_;
  std::map<int, SysErr> pending_;
  int kill_at_ = 0;
  int changes_ = 0;
  bool killed_ = false;  // the error a short transfer left for the handle's next call
};

}  // namespace novra
