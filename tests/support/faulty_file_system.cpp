// The fault-injecting file system.
#include "support/faulty_file_system.h"

#include <algorithm>

namespace novra {
namespace {

// An empty `wanted` matches every path. Otherwise the match is the whole path or a tail that
// starts right after a "/": "17.MSG" matches "NETMAIL/17.MSG" but not "NETMAIL/117.MSG", where the
// character before the tail is "1". The strict size test in the return keeps the index of that
// character from going below zero.
bool path_matches(const std::string& path, const std::string& wanted) {
  if (wanted.empty() || path == wanted) return true;
  return path.size() > wanted.size() && path.ends_with(wanted) &&
         path[path.size() - wanted.size() - 1] == '/';
}

}  // namespace

// Looks the kind up without inserting it, so a kind not yet seen gives 0. Attempts cut by
// `interrupt` or refused after the kill return before they are counted, so they are missing here.
int FaultyFileSystem::calls(FsCall call) const {
  const auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

// Counts the call, then walks the faults in the order added. Each fault keeps its own `seen`,
// which grows for each matching call that reaches it, even when `nth` says not yet. With `nth` 2,
// the first match leaves `seen` at 1 and the walk goes on to later faults; the second fires. A
// fault that fires ends the walk, so the faults after it don't count that call.
const Fault* FaultyFileSystem::take(FsCall call, const std::string& path, bool writing) {
  ++calls_[call];
  for (Planned& planned : faults_) {
    const Fault& f = planned.fault;
    if ((f.call != call && f.call != FsCall::kAny) || !path_matches(path, f.path)) continue;
    // `writing` is set by `open_as` alone, so a `writing_only` fault passes over calls of other
    // kinds, even when its kind is kAny.
    if (f.writing_only && !writing) continue;
    ++planned.seen;
    if (f.nth != 0 && planned.seen != f.nth) continue;
    ++fired_;
    // Runs before the caller acts on the fault, so what it does to the file is already in place
    // when the wrapped call is made.
    if (f.before) f.before(path);
    return &f;
  }
  return nullptr;
}

// One flag serves all the kinds in the set: it flips at each such call, giving interrupted, done,
// interrupted, done. The pairing holds as long as the caller repeats an interrupted call before
// making another call of a listed kind.
bool FaultyFileSystem::interrupt(FsCall call) {
  if (interrupted_.count(call) == 0) return false;
  // Interrupted, made again, done: every call is cut once.
  interrupted_last_ = !interrupted_last_;
  return interrupted_last_;
}

std::string FaultyFileSystem::handle_path(int handle) const {
  const auto it = handle_paths_.find(handle);
  return it == handle_paths_.end() ? std::string() : it->second;
}

// Shared by the path, folder and append opens. A planned error takes the place of the inner open
// but is still logged in `opens_`; interrupted and killed attempts are not. A successful handle is
// tied to its path, which later lets faults on reads, writes and closes be matched by path.
Result<int> FaultyFileSystem::open_as(const std::string& path, OpenMode mode,
                                      const std::function<Result<int>()>& inner_open) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kOpen)) return SysErr::kInterrupted;
  const Fault* f = take(FsCall::kOpen, path, mode != OpenMode::kRead);
  Result<int> r = f != nullptr && f->err ? Result<int>(*f->err) : inner_open();
  opens_.push_back({path, mode, r.err()});
  if (r.ok()) handle_paths_[*r] = path;
  return r;
}

Result<int> FaultyFileSystem::open(const std::string& path, OpenMode mode) {
  return open_as(path, mode, [&] { return inner_.open(path, mode); });
}

Result<int> FaultyFileSystem::open_in(int folder, const std::string& folder_path,
                                      const std::string& name, OpenMode mode) {
  // The folder handle is the wrapped file system's own: folders are opened through it.
  return open_as(folder_path + name, mode,
                 [&] { return inner_.open_in(folder, folder_path, name, mode); });
}

Result<std::size_t> FaultyFileSystem::transfer(
    FsCall call, int handle, std::size_t size,
    const std::function<Result<std::size_t>(std::size_t)>& move) {
  if (killed_) return SysErr::kIo;
  if (interrupt(call)) return SysErr::kInterrupted;
  // An error left by a short transfer comes out here, once, on the handle's next read or write of
  // either kind. It is counted as a call but skips `take`, so it advances no fault's `seen`.
  if (const auto p = pending_.find(handle); p != pending_.end()) {
    const SysErr err = p->second;
    pending_.erase(p);
    ++calls_[call];
    return err;
  }
  const Fault* f = take(call, handle_path(handle));
  std::size_t n = size;
  if (max_transfer_ != 0) n = std::min(n, max_transfer_);
  // The short count can lower the size but not raise it. For a write of 100 bytes with a short
  // count of 10, 10 bytes move and are reported, and the error waits in `pending_` for the next
  // call on the handle. With no short count, or 0, nothing moves and the error is returned now.
  if (f != nullptr && f->err) {
    if (!f->short_count || *f->short_count == 0) return *f->err;
    n = std::min(n, *f->short_count);
    pending_[handle] = *f->err;
  }
  if (call == FsCall::kWrite) {
    // Reached after the fault check, so a write refused by a planned error doesn't advance the
    // count that `kill_at` goes by.
    change_call();
    if (killed_) {
      // Half of the size left after the limits: 7 bytes give 3, and 1 byte gives none. The caller
      // gets kIo even though those bytes reached the file.
      if (n / 2 > 0) (void)move(n / 2);
      return SysErr::kIo;
    }
  }
  return move(n);
}

void FaultyFileSystem::change_call() {
  ++changes_;
  // `changes_` is at least 1 by this test, so the default `kill_at_` of 0 never kills.
  if (changes_ == kill_at_) killed_ = true;
}

// The common path for changes that return just a status. The order matters: an interrupted or
// failed call is not counted as a change, and a call that is the killing one returns before the
// wrapped file system is touched, though a fault's `before` action has already run.
SysErr FaultyFileSystem::simple(FsCall call, const std::string& path,
                                const std::function<SysErr()>& inner_call) {
  if (killed_) return SysErr::kIo;
  if (interrupt(call)) return SysErr::kInterrupted;
  const Fault* f = take(call, path);
  if (f != nullptr && f->err) return *f->err;
  change_call();
  if (killed_) return SysErr::kIo;
  return inner_call();
}

// Builds the path faults are matched against; the wrapped call still gets the folder and the bare
// name. A folder opened as "outb/" with name "00fa0002.bsy" gives "outb/00fa0002.bsy", while
// kNoFolder, an unknown folder or "." gives the name alone.
std::string FaultyFileSystem::path_in(int folder, const std::string& name) const {
  if (folder == kNoFolder) return name;
  const auto it = folder_paths_.find(folder);
  std::string base = it == folder_paths_.end() || it->second == "." ? "" : it->second;
  if (base.size() > 1 && base.ends_with('/')) base.pop_back();
  if (name == ".") return base.empty() ? "." : base;
  return base.empty() ? name : base + "/" + name;
}

Result<int> FaultyFileSystem::open_folder_in(int folder, const std::string& name) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kOpenFolder)) return SysErr::kInterrupted;
  const std::string path = path_in(folder, name);
  const Fault* f = take(FsCall::kOpenFolder, path);
  if (f != nullptr && f->err) return *f->err;
  Result<int> r = inner_.open_folder_in(folder, name);
  // Stored as the joined path, so names inside nested folders also resolve to a full path in
  // `path_in`.
  if (r.ok()) folder_paths_[*r] = path;
  return r;
}

Result<FileStatus> FaultyFileSystem::stat_in(int folder, const std::string& name) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kStat)) return SysErr::kInterrupted;
  const Fault* f = take(FsCall::kStat, path_in(folder, name));
  if (f != nullptr && f->err) return *f->err;
  return inner_.stat_in(folder, name);
}

// Follows the same order as `simple`, written out because it returns a handle that has to be
// logged and tied to its path.
Result<int> FaultyFileSystem::create_new_in(int folder, const std::string& name) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kCreate)) return SysErr::kInterrupted;
  const std::string path = path_in(folder, name);
  const Fault* f = take(FsCall::kCreate, path);
  if (f != nullptr && f->err) return *f->err;
  change_call();
  if (killed_) return SysErr::kIo;
  Result<int> r = inner_.create_new_in(folder, name);
  opens_.push_back({path, OpenMode::kReadWrite, r.err()});
  if (r.ok()) handle_paths_[*r] = path;
  return r;
}

SysErr FaultyFileSystem::link_in(int folder, const std::string& from, const std::string& to) {
  // A link is matched by the new name, `to`, whereas a rename is matched by the old one, `from`.
  return simple(FsCall::kLink, path_in(folder, to),
                [&] { return inner_.link_in(folder, from, to); });
}

SysErr FaultyFileSystem::rename_new_in(int folder, const std::string& from, const std::string& to) {
  return simple(FsCall::kRename, path_in(folder, from),
                [&] { return inner_.rename_new_in(folder, from, to); });
}

SysErr FaultyFileSystem::remove_in(int folder, const std::string& name) {
  return simple(FsCall::kRemove, path_in(folder, name),
                [&] { return inner_.remove_in(folder, name); });
}

SysErr FaultyFileSystem::truncate(int handle, int64_t size) {
  return simple(FsCall::kTruncate, handle_path(handle),
                [&] { return inner_.truncate(handle, size); });
}

Result<std::size_t> FaultyFileSystem::read_at(int handle, int64_t offset, char* buffer,
                                              std::size_t size) {
  return transfer(FsCall::kRead, handle, size,
                  [&](std::size_t n) { return inner_.read_at(handle, offset, buffer, n); });
}

Result<std::size_t> FaultyFileSystem::write_at(int handle, int64_t offset, const char* data,
                                               std::size_t size) {
  return transfer(FsCall::kWrite, handle, size,
                  [&](std::size_t n) { return inner_.write_at(handle, offset, data, n); });
}

Result<int> FaultyFileSystem::open_for_append(const std::string& path) {
  return open_as(path, OpenMode::kReadWrite, [&] { return inner_.open_for_append(path); });
}

Result<std::size_t> FaultyFileSystem::append_to(int handle, const char* data, std::size_t size) {
  return transfer(FsCall::kWrite, handle, size,
                  [&](std::size_t n) { return inner_.append_to(handle, data, n); });
}

Result<WordSwap> FaultyFileSystem::swap_word_at(int handle, int64_t offset,
                                                std::string_view expected, uint16_t desired) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kWrite)) return SysErr::kInterrupted;
  // A swap counts as a write here too, so it takes the error that an earlier short transfer left
  // on the handle.
  if (const auto p = pending_.find(handle); p != pending_.end()) {
    const SysErr err = p->second;
    pending_.erase(p);
    ++calls_[FsCall::kWrite];
    return err;
  }
  const Fault* f = take(FsCall::kWrite, handle_path(handle));
  if (f != nullptr && f->err) return *f->err;
  // A kill at this point leaves the word untouched, unlike a killed plain write, which moves half.
  change_call();
  if (killed_) return SysErr::kIo;
  return inner_.swap_word_at(handle, offset, expected, desired);
}

SysErr FaultyFileSystem::close(int handle) {
  // After a kill the handle stays in `handle_paths_`, which is how the destructor knows to close
  // it.
  if (killed_) return SysErr::kIo;
  const Fault* f = take(FsCall::kClose, handle_path(handle));
  // Both entries go whatever the inner close returns. A system may hand the same number out again,
  // and a new file must not inherit the old path or a waiting error.
  handle_paths_.erase(handle);
  pending_.erase(handle);
  const SysErr err = inner_.close(handle);
  return f != nullptr && f->err ? *f->err : err;
}

Result<FileStatus> FaultyFileSystem::stat(const std::string& path) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kStat)) return SysErr::kInterrupted;
  const Fault* f = take(FsCall::kStat, path);
  if (f != nullptr && f->err) return *f->err;
  return inner_.stat(path);
}

Result<int> FaultyFileSystem::try_lock(const std::string& path) {
  if (killed_) return SysErr::kIo;
  Result<int> r = inner_.try_lock(path);
  // Lock attempts pass through without faults or counts, but the handle is tracked so that it
  // shows in `open_handles` and is closed after a kill.
  if (r.ok()) handle_paths_[*r] = path;
  return r;
}

SysErr FaultyFileSystem::try_lock_first_byte(int handle) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kLockFirstByte)) return SysErr::kInterrupted;
  const Fault* f = take(FsCall::kLockFirstByte, handle_path(handle));
  if (f != nullptr && f->err) return *f->err;
  return inner_.try_lock_first_byte(handle);
}

SysErr FaultyFileSystem::unlock_first_byte(int handle) {
  if (killed_) return SysErr::kIo;
  return inner_.unlock_first_byte(handle);
}

Result<FileStatus> FaultyFileSystem::stat_open(int handle) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kStat)) return SysErr::kInterrupted;
  const Fault* f = take(FsCall::kStat, handle_path(handle));
  if (f != nullptr && f->err) return *f->err;
  return inner_.stat_open(handle);
}

Result<int> FaultyFileSystem::open_folder(const std::string& path) {
  if (killed_) return SysErr::kIo;
  if (interrupt(FsCall::kOpenFolder)) return SysErr::kInterrupted;
  const Fault* f = take(FsCall::kOpenFolder, path);
  if (f != nullptr && f->err) return *f->err;
  Result<int> r = inner_.open_folder(path);
  if (r.ok()) folder_paths_[*r] = path;
  return r;
}

Result<std::optional<FolderEntry>> FaultyFileSystem::read_folder(int folder) {
  if (killed_) return SysErr::kIo;
  const auto it = folder_paths_.find(folder);
  // An unknown folder gives an empty path, which is matched just by faults that name no path.
  const Fault* f = take(FsCall::kReadFolder, it == folder_paths_.end() ? "" : it->second);
  if (f != nullptr && f->err) return *f->err;
  return inner_.read_folder(folder);
}

SysErr FaultyFileSystem::try_lock_folder(int folder) { return inner_.try_lock_folder(folder); }

// There is no status to return, so a fault's error has no effect here; its `before` action and the
// counters still do.
void FaultyFileSystem::close_folder(int folder) {
  if (killed_) return;
  const auto it = folder_paths_.find(folder);
  (void)take(FsCall::kCloseFolder, it == folder_paths_.end() ? "" : it->second);
  if (it != folder_paths_.end()) folder_paths_.erase(it);
  inner_.close_folder(folder);
}

Fault fails(FsCall call, SysErr err, std::string path) {
  Fault f;
  f.call = call;
  f.path = std::move(path);
  // Replaces the default of 1, so the fault fires on every matching call.
  f.nth = 0;
  f.err = err;
  return f;
}

Fault first_fails(FsCall call, SysErr err, std::string path) {
  Fault f = fails(call, err, std::move(path));
  f.nth = 1;
  return f;
}

Fault every_open_for_writing_fails(SysErr err, std::string path) {
  Fault f = fails(FsCall::kOpen, err, std::move(path));
  f.writing_only = true;
  return f;
}

Fault short_write(std::string path, std::size_t k) {
  Fault f = first_fails(FsCall::kWrite, SysErr::kNoSpace, std::move(path));
  f.short_count = k;
  return f;
}

// `err` stays unset, so once `change` has run the call goes on to the wrapped file system and
// meets the altered file.
Fault file_changes_before(FsCall call, int nth, std::string path,
                          std::function<void(const std::string& path)> change) {
  Fault f;
  f.call = call;
  f.path = std::move(path);
  f.nth = nth;
  f.before = std::move(change);
  return f;
}

}  // namespace novra
