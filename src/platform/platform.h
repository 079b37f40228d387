// The platform seam: console bytes, the clock, and files and folders, each method one system
// call where the system has one for it. Everything with DOS meaning is built above it, in code
// shared by every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace novra {

/// Console bytes: standard output, or standard error for diagnostics.
class Console {
 public:
  virtual ~Console() = default;
  /// One write of (a leading part of) `bytes`: how many went out.
  virtual Result<std::size_t> write(std::string_view bytes) = 0;
  /// Whether a person watches it (a terminal), rather than a file or a pipe taking it.
  virtual bool is_terminal() const = 0;
};

/// The local time of day as the system clock gives it, and its date (for a log's lines).
struct LocalTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int day = 1;    // of the month, 1 to 31
  int month = 1;  // 1 to 12
};

/// The PC timer runs at 1,193,182 Hz and the BIOS tick count advances every 65,536 of its
/// cycles; each platform's clock counts its ticks at that rate.
inline constexpr uint64_t kTimerHz = 1193182;
inline constexpr uint64_t kCyclesPerTick = 65536;

/// The clock: a tick count at the PC timer rate (1,193,182 / 65,536 per second) and the time
/// of day.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t ticks() = 0;
  /// Gives up the processor until the low 16 bits of the tick count have changed `n` times, one
  /// tick at a time: a wake-up that finds the count unchanged does not count. The first change
  /// may come at any moment, so the wait lasts between n-1 and n tick periods.
  virtual void wait_ticks(uint32_t n) {
    auto last = static_cast<uint16_t>(ticks());
    for (uint32_t counted = 0; counted < n;) {
      sleep_until_next_tick();
      const auto now = static_cast<uint16_t>(ticks());
      if (now != last) {
        ++counted;
        last = now;
      }
    }
  }
  virtual LocalTime local_time() = 0;
  /// The time now in seconds since 1970 (UTC), to tell the age of files.
  virtual int64_t unix_time() = 0;

 protected:
  /// Gives up the processor until the tick count next changes.
  virtual void sleep_until_next_tick() = 0;
};

enum class OpenMode : uint8_t { kRead, kReadWrite };
enum class EntryKind : uint8_t {
  kRegular,
  kFolder,
  kLink,     // a symbolic link, as a folder listing tells it
  kOther,    // a pipe, a device, a socket
  kUnknown,  // the folder listing does not say
};

/// What a status call tells of a name (symbolic links count as what they point to) or of an
/// open file.
struct FileStatus {
  EntryKind kind = EntryKind::kOther;
  bool owner_writable = false;
  int64_t size = 0;
  /// How many names the file has in folders (its link count); 0 once it has none left.
  uint32_t names = 1;
  /// Which file it is on which device: two names with the same identity are one file.
  uint64_t device = 0;
  uint64_t identity = 0;
  int64_t modified = 0;  // the last change of its bytes, in seconds since 1970 (UTC)
  /// Whose file it is: owned by the user this process acts as (its effective user), and
  /// whether any other user may write it (POSIX: the group or others write bit). A file that
  /// another user could have made or changed is never taken for one this program wrote.
  bool owned_by_self = false;
  bool others_may_write = true;

  /// Whether the file still has a name in some folder.
  bool named() const { return names != 0; }
};

/// One entry of a folder. The kind is what the listing says of the entry, where it says
/// anything: a hint only, since the name may stand for another file by the time it is opened.
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::kUnknown;
  bool hidden = false;  // the system marks it hidden or system (Windows); a leading dot is a name
};

/// What a compare-and-swap of a file's word found.
enum class WordSwap : uint8_t {
  kSwapped,  // the file's first bytes were as expected, and the word is the new one now
  kChanged,  // another program changed them, before the swap or just after it (the old word
             // then put back, unless the other program wrote the word): nothing of NOVRA's stays
  kTooShort, // the file ends before the word does (it may have been cut meanwhile): nothing
             // reached it, and it was never made longer
  kSwappedUnnamed,  // swapped, but the file had no name left just after (renamed over or
                    // removed meanwhile): the new word is in a file no other program reads
};

/// The folder handle that stands for no open folder: a name given with it is a path from the
/// file system's own current folder.
inline constexpr int kNoFolder = -1;

/// Files and folders. Names are platform paths with "/" between parts; a relative path is
/// taken from the file system's own current folder. A handle is a number the file system gives.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Opens without ever blocking (a pipe or a device opens at once, or not at all); symbolic
  /// links are followed.
  virtual Result<int> open(const std::string& path, OpenMode mode) = 0;
  /// A read at a given offset that leaves the handle's own position where it may be.
  virtual Result<std::size_t> read_at(int handle, int64_t offset, char* buffer,
                                      std::size_t size) = 0;
  /// A write at a given offset that leaves the handle's own position where it may be.
  virtual Result<std::size_t> write_at(int handle, int64_t offset, const char* data,
                                       std::size_t size) = 0;
  /// Writes bytes over bytes the file holds, for many small writes to one file in a row (the
  /// fields of a JAM base under its lock): never past the file's end, where nothing is written
  /// and the count is 0, so that a file cut meanwhile is never made longer. A platform that can
  /// writes through a window of the file's pages mapped shared and kept from one call to the next
  /// (given up at the file's close), without a system call for each; by default a status call and
  /// write_at, which cannot see a cut made between the two (the base's lock keeps other JAM
  /// programs from making one).
  virtual Result<std::size_t> write_in_place(int handle, int64_t offset, const char* data,
                                             std::size_t size) {
    const Result<FileStatus> status = stat_open(handle);
    if (!status.ok()) return status.err();
    if (offset < 0 || status->size - offset < static_cast<int64_t>(size)) return std::size_t{0};
    return write_at(handle, offset, data, size);
  }
  /// Reads bytes the file holds, for many small reads of one file in a row (the headers of a
  /// JAM base, walked and looked at again under its lock): `size` of them from `offset`, fewer
  /// where the file ends or a read is cut short. A platform that can reads through a window of
  /// the file's pages mapped for reading and kept from one call to the next (given up at the
  /// file's close, made anew past its end), without a system call or a kernel's copy of the
  /// bytes around for each; by default read_at (Windows: a view kept mapped would keep other
  /// programs from cutting the file). Either way the bytes are the file's as it is at the read,
  /// but that where another program cut the file inside a page already mapped, the bytes from
  /// the cut to that page's end may read as zeros (as the swap reads them).
  virtual Result<std::size_t> read_in_place(int handle, int64_t offset, char* buffer,
                                            std::size_t size) {
    return read_at(handle, offset, buffer, size);
  }
  /// Replaces the 16-bit word at `offset` (even, within the file's first 4,096 bytes) by
  /// `desired`, stored low byte first as FTS-0001 stores it, if the file still begins with
  /// `expected` (which holds the old word at `offset`): the comparison of the word and its
  /// replacement are one atomic step on the file's own page, so a change another program makes
  /// to the word meanwhile is never undone. Right after the swap the bytes of `expected` and the
  /// new word are looked at once more in the page: where another program wrote them in the
  /// moment between the comparison and the swap, the old word is put back by a compare-and-swap
  /// of its own (only while the word is still the new one) and the swap gives kChanged. A
  /// handle opened for reading only gives kBadHandle.
  virtual Result<WordSwap> swap_word_at(int handle, int64_t offset, std::string_view expected,
                                        uint16_t desired) = 0;
  /// Closes a file. An error here can mean that written bytes never reached the disk.
  virtual SysErr close(int handle) = 0;
  virtual Result<FileStatus> stat(const std::string& path) = 0;
  /// What an open file is, whatever its name stands for meanwhile.
  virtual Result<FileStatus> stat_open(int handle) = 0;
  /// A folder handle, for read_folder.
  virtual Result<int> open_folder(const std::string& path) = 0;
  /// The next entry in the folder's own order, "." and ".." left out; none at the end.
  virtual Result<std::optional<FolderEntry>> read_folder(int folder) = 0;
  virtual void close_folder(int folder) = 0;

  /// Takes an exclusive advisory lock on a file (made when it does not exist) without waiting:
  /// kLocked while another process holds it. Closing the handle gives the lock up.
  virtual Result<int> try_lock(const std::string& path) = 0;

  /// Takes an exclusive lock on a folder opened with open_folder, without waiting and without a
  /// file of its own: kLocked while another process holds it. Closing the folder gives it up.
  /// It keeps out only another NOVRA: other programs go on making, writing and renaming files
  /// in the folder.
  virtual SysErr try_lock_folder(int folder) = 0;

  /// Takes a write lock on the first byte of an open file without waiting, the lock JAM
  /// programs take on a base's header file: kLocked while another process holds it. The lock
  /// is the process's; closing the handle, or unlock_first_byte, gives it up.
  virtual SysErr try_lock_first_byte(int handle) = 0;
  virtual SysErr unlock_first_byte(int handle) = 0;

  /// Whether this process may open an entry of a folder opened with open_folder(folder_path)
  /// for writing, judged without opening it: kNone, or kAccessDenied when the permission an
  /// open would meet forbids it. A lock of another program is not seen.
  virtual SysErr may_write_in(int folder, const std::string& folder_path,
                              const std::string& name) = 0;

  /// Opens an entry of a folder opened with open_folder(folder_path) or open_folder_in, by its
  /// name in it, without blocking and without following a symbolic link that the name itself is
  /// (kLinkLoop). By default the whole path is used; a platform that can start from the open
  /// folder saves walking the folder's path again for every entry, and the folder renamed
  /// meanwhile is still the one opened. With kNoFolder (or a folder closed meanwhile) the path.
  virtual Result<int> open_in(int /*folder*/, const std::string& folder_path,
                              const std::string& name, OpenMode mode) {
    return open(folder_path + name, mode);
  }

  // Folders shared with mailers and tossers, which another user may write: each is opened once,
  // never through a symbolic link, and every name in it is looked at, made, linked, renamed and
  // removed through the folder's handle, so that the folder part of a name is never looked up
  // again (a folder renamed and a link put in its name meanwhile changes nothing). None of these
  // calls ever replaces a file, and none follows a symbolic link that the name itself is.

  /// A folder handle, for read_folder and the calls below: `name` in the folder `folder` has
  /// open, or, with kNoFolder, the path `name` from the current folder (its last name only is
  /// never followed). A symbolic link gives kLinkLoop, anything but a folder kNotFolder, as the
  /// open folder's own status tells. The handle goes on naming the folder it opened, whatever
  /// becomes of its name. "." opens the folder of `folder` again, for a listing afresh.
  virtual Result<int> open_folder_in(int folder, const std::string& name) = 0;
  /// What a name of the folder itself is, a symbolic link not followed (kLink): for a name that
  /// is renamed or removed, never opened, and for an entry whose kind the listing does not tell.
  virtual Result<FileStatus> stat_in(int folder, const std::string& name) = 0;
  /// Makes a file that must not exist yet (kExists when the name does), opened for reading and
  /// writing.
  virtual Result<int> create_new_in(int folder, const std::string& name) = 0;
  /// Gives an existing file a second name in the same folder; kExists when that name is taken.
  virtual SysErr link_in(int folder, const std::string& from, const std::string& to) = 0;
  /// Gives a file a new name in the same folder, never taking one that exists (kExists): where
  /// the system cannot rename so in one call, a link to the new name and the removal of the old
  /// one, between which both names stand for the one file.
  virtual SysErr rename_new_in(int folder, const std::string& from, const std::string& to) = 0;
  /// Removes a name.
  virtual SysErr remove_in(int folder, const std::string& name) = 0;
  /// Cuts or lengthens an open file to `size` bytes.
  virtual SysErr truncate(int handle, int64_t size) = 0;

  /// Opens a file for appending only, for a log: made when missing (read and write for its
  /// owner, read for its group, less what the process's umask takes away), without blocking (a
  /// pipe without a reader gives kNoDevice) and without following a symbolic link that the
  /// name itself is (kLinkLoop). Whatever it opened is to be looked at with stat_open.
  virtual Result<int> open_for_append(const std::string& path) = 0;
  /// One write at the file's end as the file is at that moment (a handle of open_for_append):
  /// another process appending to the file at the same time puts its bytes before or after
  /// these, never among them.
  virtual Result<std::size_t> append_to(int handle, const char* data, std::size_t size) = 0;
};

/// Other processes, as far as a busy flag's process id tells of them.
class Processes {
 public:
  virtual ~Processes() = default;
  /// This process's id.
  virtual uint32_t own_id() = 0;
  /// Whether a process of this id runs (or may run: one that cannot be asked counts as running).
  virtual bool alive(uint32_t id) = 0;
};

/// The signals that end a run from outside (interrupt, terminate, hang-up). One that comes while
/// they are held, or while the run holds console bytes not written yet, waits for the run to
/// let it through; any other ends the process at once. Once one waits, a call that would block
/// (a console write nobody reads) is cut short (kInterrupted) again and again, so that the run
/// can tell, and about a second later its time is up.
class Signals {
 public:
  virtual ~Signals() = default;
  /// From here on they wait...
  virtual void hold() = 0;
  /// ...and take effect here: one that waits ends the process as it would have without NOVRA.
  virtual void release() = 0;
  /// True when one came that has not taken effect yet.
  virtual bool waiting() const = 0;
  /// True from hold() to release().
  virtual bool held() const = 0;
  /// Whether the run holds console bytes not written yet: a signal that comes meanwhile waits
  /// for them to be written (or given up) rather than ending the process at once.
  virtual void output_pending(bool pending) = 0;
  /// True once about a second has passed since the signal that waits came: what the console
  /// has not taken by then is given up.
  virtual bool time_up() const = 0;
};

/// The services a run is given.
struct Platform {
  Console& console;  // standard output: every text of the DOS program
  Console& errors;   // standard error: diagnostics
  Clock& clock;
  FileSystem& files;
  Signals& signals;
  Processes& processes;
};

}  // namespace novra
