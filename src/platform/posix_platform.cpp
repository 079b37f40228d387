// The platform seam on POSIX: a system call per method where one does it; errno is turned into
// SysErr here once.
#include "platform/posix_platform.h"
#include "platform/word_swap.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace novra {
namespace {

SysErr from_errno(int e) {
  switch (e) {
    case 0: return SysErr::kNone;
    case ENOENT: return SysErr::kNoEntry;
    case ENOTDIR: return SysErr::kNotFolder;
    case ENAMETOOLONG: return SysErr::kNameTooLong;
    case ELOOP: return SysErr::kLinkLoop;
    case EMFILE:
    case ENFILE: return SysErr::kTooManyOpen;
    case EACCES:
    case EPERM: return SysErr::kAccessDenied;
    case EISDIR: return SysErr::kIsFolder;
    case EROFS: return SysErr::kReadOnlyFs;
    case EIO: return SysErr::kIo;
    case ENOSPC:
    case EDQUOT: return SysErr::kNoSpace;
    case EFBIG: return SysErr::kTooLarge;
    case EINTR: return SysErr::kInterrupted;
    case EBADF: return SysErr::kBadHandle;
    case EAGAIN:  // also EWOULDBLOCK: a lease or a mandatory lock
    case EBUSY:
    case ETXTBSY: return SysErr::kLocked;
    case ENXIO: return SysErr::kNoDevice;  // what open gives for a socket
    case EEXIST: return SysErr::kExists;
    default: return SysErr::kOther;
  }
}

Result<std::size_t> io_result(ssize_t n) {
  if (n < 0) return from_errno(errno);
  return static_cast<std::size_t>(n);
}

uint64_t timer_cycles(const timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * kTimerHz +
         static_cast<uint64_t>(t.tv_nsec) * kTimerHz / 1000000000u;
}

}  // namespace

bool PosixConsole::is_terminal() const { return isatty(descriptor_) == 1; }

namespace {

// A run over a large base writes a progress text for every message: tens of megabytes to a log
// collector's pipe, which by default holds 64 KiB, so that NOVRA waits for the reader at every
// 64 KiB. A pipe of 1 MiB (the most an ordinary user may ask for) takes the same bytes in a
// third of the time. Asked for once, at the first write of a full batch of kept output: a short
// run makes no call more. On anything but a pipe the call fails and changes nothing.
constexpr std::size_t kLongOutput = 64 * 1024;
constexpr int kPipeSize = 1024 * 1024;

}  // namespace

Result<std::size_t> PosixConsole::write(std::string_view bytes) {
#ifdef F_SETPIPE_SZ
  if (!pipe_grown_ && bytes.size() >= kLongOutput) {
    pipe_grown_ = true;
    (void)::fcntl(descriptor_, F_SETPIPE_SZ, kPipeSize);
  }
#endif
  return io_result(::write(descriptor_, bytes.data(), bytes.size()));
}

uint32_t PosixClock::ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(timer_cycles(now) / kCyclesPerTick);
}

void PosixClock::sleep_until_next_tick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t next = (timer_cycles(now) / kCyclesPerTick + 1) * kCyclesPerTick;
  // The first moment at or after the boundary, rounded up to the nanosecond.
  timespec wake{};
  wake.tv_sec = static_cast<time_t>(next / kTimerHz);
  wake.tv_nsec = static_cast<long>(((next % kTimerHz) * 1000000000u + kTimerHz - 1) / kTimerHz);
  if (wake.tv_nsec >= 1000000000) {
    wake.tv_sec += 1;
    wake.tv_nsec -= 1000000000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

int64_t PosixClock::unix_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

LocalTime PosixClock::local_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &parts);
  return {parts.tm_hour, parts.tm_min, parts.tm_sec,
          static_cast<int>(now.tv_nsec / 1000 / 10000), parts.tm_mday, parts.tm_mon + 1};
}

PosixFileSystem::PosixFileSystem(const std::string& base) {
  base_fd_ = base == "." ? AT_FDCWD : ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PosixFileSystem::~PosixFileSystem() {
  drop_window();
  set_change_time();
  drop_read_window();
  folders_.close_all([](DIR* d) { closedir(d); });
  if (base_fd_ >= 0) ::close(base_fd_);
}

namespace {

// Nothing is opened in a way that could block: a pipe without a writer or a device opens at
// once, and is then told apart by its type.
int open_flags(OpenMode mode) {
  constexpr int kAlways = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::kRead: return O_RDONLY | kAlways;
    case OpenMode::kReadWrite: return O_RDWR | kAlways;
  }
  return O_RDONLY | kAlways;
}

Result<int> open_at(int dir_fd, const char* name, int flags, mode_t mode = 0) {
  const int fd = ::openat(dir_fd, name, flags, mode);
  if (fd < 0) return from_errno(errno);
  return fd;
}

// The user this process acts as, asked once: a status call of every file must not cost a
// second system call.
uid_t effective_user() {
  static const uid_t user = ::geteuid();
  return user;
}

FileStatus stat_of(const struct stat& st) {
  const EntryKind kind = S_ISREG(st.st_mode)   ? EntryKind::kRegular
                         : S_ISDIR(st.st_mode) ? EntryKind::kFolder
                         : S_ISLNK(st.st_mode) ? EntryKind::kLink
                                               : EntryKind::kOther;
  return {kind,
          (st.st_mode & S_IWUSR) != 0,
          static_cast<int64_t>(st.st_size),
          static_cast<uint32_t>(st.st_nlink),
          static_cast<uint64_t>(st.st_dev),
          static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_mtim.tv_sec),
          st.st_uid == effective_user(),
          (st.st_mode & (S_IWGRP | S_IWOTH)) != 0};
}

EntryKind kind_of(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return EntryKind::kRegular;
    case DT_DIR: return EntryKind::kFolder;
    case DT_LNK: return EntryKind::kLink;
    case DT_UNKNOWN: return EntryKind::kUnknown;
    default: return EntryKind::kOther;
  }
}

}  // namespace

Result<int> PosixFileSystem::open(const std::string& path, OpenMode mode) {
  return open_at(base_fd_, path.c_str(), open_flags(mode));
}

Result<int> PosixFileSystem::open_in(int folder, const std::string& folder_path,
                                     const std::string& name, OpenMode mode) {
  const int flags = open_flags(mode) | O_NOFOLLOW;
  DIR* const open_folder = folders_.at(folder);
  if (open_folder == nullptr) return open_at(base_fd_, (folder_path + name).c_str(), flags);
  return open_at(dirfd(open_folder), name.c_str(), flags);
}

SysErr PosixFileSystem::may_write_in(int folder, const std::string& folder_path,
                                     const std::string& name) {
  DIR* const open_folder = folders_.at(folder);
  const int rc = open_folder == nullptr
                     ? ::faccessat(base_fd_, (folder_path + name).c_str(), W_OK, AT_EACCESS)
                     : ::faccessat(dirfd(open_folder), name.c_str(), W_OK, AT_EACCESS);
  return rc == 0 ? SysErr::kNone : from_errno(errno);
}

Result<std::size_t> PosixFileSystem::read_at(int handle, int64_t offset, char* buffer, std::size_t size) {
  return io_result(::pread(handle, buffer, size, static_cast<off_t>(offset)));
}

Result<std::size_t> PosixFileSystem::write_at(int handle, int64_t offset, const char* data,
                                              std::size_t size) {
  return io_result(::pwrite(handle, data, size, static_cast<off_t>(offset)));
}

namespace {

// The swap, and the windows a file is written and read in place through, reach the file through
// a shared mapping. A file cut below a page of it meanwhile makes an access to that page fault
// with SIGBUS instead of reaching the disk. For the instructions of one access its mapping is
// armed: a fault inside it puts a page of zeros in the place of the page cut away (private and
// anonymous, MAP_FIXED), the access goes on there and reaches no file, and the access is told
// that it faulted; its caller then gives the mapping up. An access needs no jump and no saved
// context, only the mapping's bounds and a flag (a sigsetjmp before each of a base's Attribute
// words cost a run of a million changes a seventh of its time). The handler is installed once,
// at the first mapping of a run; a fault outside the armed mapping is none of NOVRA's, and gets
// what SIGBUS did before the handler was installed.
thread_local char* volatile g_armed_start = nullptr;
thread_local volatile std::size_t g_armed_length = 0;
thread_local volatile sig_atomic_t g_armed_faulted = 0;
uintptr_t g_page_size = 4096;
struct sigaction g_bus_before {};
bool g_bus_guarded = false;

void on_bus_error(int, siginfo_t* info, void*) {
  char* const at = static_cast<char*>(info->si_addr);
  char* const start = g_armed_start;
  if (start != nullptr && at >= start && static_cast<std::size_t>(at - start) < g_armed_length) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(at) & ~(g_page_size - 1);
    void* const zeros = ::mmap(reinterpret_cast<void*>(page), g_page_size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      g_armed_faulted = 1;
      return;  // the access is made again, on the page of zeros
    }
  }
  ::sigaction(SIGBUS, &g_bus_before, nullptr);
  raise(SIGBUS);
}

void guard_bus_errors() {
  if (g_bus_guarded) return;
  g_bus_guarded = true;
  g_page_size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction guard {};
  guard.sa_sigaction = on_bus_error;
  guard.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&guard.sa_mask);
  ::sigaction(SIGBUS, &guard, &g_bus_before);
}

// Runs `access`, which touches the shared mapping of `length` bytes at `pages`, with the mapping
// armed: false when a page it touched was cut away meanwhile (SIGBUS), and that page is zeros
// now. What `access` does is done before the mapping is disarmed.
template <typename Access>
bool without_bus_fault(char* pages, std::size_t length, Access access) {
  g_armed_faulted = 0;
  g_armed_length = length;
  g_armed_start = pages;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  access();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_armed_start = nullptr;
  return g_armed_faulted == 0;
}

}  // namespace

// No status call before the swap: what it would tell can change before the swap anyway, and the
// page tells the rest. A file cut below the page faults (kTooShort, from the status after); a
// file cut inside it reads as zeros past its end, which the comparison with what the decision
// was made on finds as a change (unless all the bytes cut were zeros: then the file still holds
// every byte the decision was made on). A store past the end stays in memory: the file is never
// made longer. The one status call after the swap tells both a cut and a file renamed over.
Result<WordSwap> PosixFileSystem::swap_word_at(int handle, int64_t offset,
                                               std::string_view expected, uint16_t desired) {
  if (!swap_fits(offset, expected)) return SysErr::kOther;
  const auto pos = static_cast<std::size_t>(offset);
  guard_bus_errors();
  void* const page = ::mmap(nullptr, kSwapPage, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
  if (page == MAP_FAILED) {
    // A descriptor open for reading only cannot be mapped for writing.
    return errno == EACCES ? SysErr::kBadHandle : from_errno(errno);
  }
  SwapWords words = swap_words(expected, pos, desired);

  bool swapped = false;
  const bool whole = without_bus_fault(static_cast<char*>(page), kSwapPage, [&] {
    auto* const bytes = static_cast<unsigned char*>(page);
    // What the decision was made on, looked at in the page itself: from here to the swap only
    // the instructions between them leave another program a moment.
    if (std::memcmp(bytes, expected.data(), expected.size()) == 0) {
      auto* const word = reinterpret_cast<uint16_t*>(bytes + pos);
      swapped = __atomic_compare_exchange_n(word, &words.old_word, words.new_word, false,
                                            __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
      // And once more after it: a change that came in between is undone by putting the old word
      // back, but only while the word is still NOVRA's, so that another program's write to it
      // stands. Either way nothing of NOVRA's stays, and the message is decided afresh.
      if (swapped && !(rest_as_decided(bytes, expected, pos) &&
                       __atomic_load_n(word, __ATOMIC_SEQ_CST) == words.new_word)) {
        uint16_t ours = words.new_word;
        (void)__atomic_compare_exchange_n(word, &ours, words.old_word, false, __ATOMIC_SEQ_CST,
                                          __ATOMIC_SEQ_CST);
        swapped = false;
      }
    }
  });
  const SysErr unmapped = ::munmap(page, kSwapPage) == 0 ? SysErr::kNone : from_errno(errno);
  return swap_outcome(swapped && whole, unmapped, offset + 2, stat_open(handle));
}

namespace {

// How much of a file one mapping for writing in place covers: the pages a run touches count in
// its resident memory while they are mapped, so a window is small beside a base's index, and
// large enough that a base written all through needs few mappings.
constexpr std::size_t kInPlaceWindow = 256 * 1024;
// The window's pages are entered into the mapping in one go (Linux): a fault for each page
// written costs more than a pwrite would where a page takes one or two changes. A shared mapping
// is populated as for reading, so no page is marked written that is not.
#ifdef MAP_POPULATE
constexpr int kInPlaceMapping = MAP_SHARED | MAP_POPULATE;
#else
constexpr int kInPlaceMapping = MAP_SHARED;
#endif

}  // namespace

void PosixFileSystem::drop_window() {
  if (window_.pages != nullptr) ::munmap(window_.pages, window_.length);
  if (window_.written) time_due_ = window_.handle;
  window_ = {};
}

// A store through a mapping changes the file's bytes without telling every file system (tmpfs
// keeps the old time): the time of the last change is set as a write sets it, for the programs
// and backups that look at it, once the stores to the file are over (at its close, or when
// another file is written in place), not for every window.
void PosixFileSystem::set_change_time() {
  if (time_due_ < 0) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  ::futimens(std::exchange(time_due_, -1), times);
}

// The mapping stands for the file as it was when mapped: a write beyond the mapping's end maps
// anew after a status call, so a file grown since is written, and one cut below the write is not.
// A file cut inside the mapping meanwhile faults at the store (SIGBUS, caught as for the swap)
// and gets nothing; a store into the tail of the last page past a cut stays in memory. Neither
// lengthens the file.
Result<std::size_t> PosixFileSystem::write_in_place(int handle, int64_t offset, const char* data,
                                                    std::size_t size) {
  if (offset < 0) return std::size_t{0};
  // Into the window read last, where it holds the bytes and was mapped for writing: the header
  // just read under the lock is written through the pages it was read from.
  if (read_window_.handle == handle && read_window_.writable && offset >= read_window_.start &&
      static_cast<uint64_t>(offset - read_window_.start) + size <= read_window_.length) {
    const auto at = static_cast<std::size_t>(offset - read_window_.start);
    if (!without_bus_fault(read_window_.pages, read_window_.length,
                           [&] { std::memcpy(read_window_.pages + at, data, size); })) {
      drop_read_window();
      return std::size_t{0};
    }
    if (time_due_ != handle) set_change_time();
    time_due_ = handle;
    return size;
  }
  const bool inside = window_.handle == handle && offset >= window_.start &&
                      static_cast<uint64_t>(offset - window_.start) + size <= window_.length;
  if (!inside) {
    drop_window();
    if (time_due_ != handle) set_change_time();
    const Result<FileStatus> status = stat_open(handle);
    if (!status.ok()) return status.err();
    if (status->size - offset < static_cast<int64_t>(size)) return std::size_t{0};
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    const int64_t start = offset - offset % page;
    const auto length = static_cast<std::size_t>(std::min<int64_t>(
        status->size - start,
        std::max<int64_t>(kInPlaceWindow, offset - start + static_cast<int64_t>(size))));
    void* const pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, kInPlaceMapping, handle,
                               static_cast<off_t>(start));
    if (pages == MAP_FAILED) {
      // A descriptor open for reading only cannot be mapped for writing, nor written.
      if (errno == EACCES) return SysErr::kBadHandle;
      // A file system that cannot map files is written as any other file.
      return write_at(handle, offset, data, size);
    }
    window_ = {handle, static_cast<char*>(pages), start, length};
    guard_bus_errors();
  }
  const bool stored = without_bus_fault(window_.pages, window_.length, [&] {
    std::memcpy(window_.pages + (offset - window_.start), data, size);
  });
  if (!stored) {
    // Cut below the store meanwhile: the mapping no longer stands for the file.
    drop_window();
    return std::size_t{0};
  }
  window_.written = true;
  return size;
}

namespace {

// How much of a file one mapping for reading in place covers: as for writing, the pages count in
// the run's resident memory while mapped (those of a window written through as well), so a
// window is small beside a base's index, as the window for writing is.
constexpr std::size_t kReadWindow = 256 * 1024;

}  // namespace

void PosixFileSystem::drop_read_window() {
  if (read_window_.pages != nullptr) {
    ::munmap(read_window_.pages, read_window_.length);
  }
  read_window_ = {};
}

// As for writing in place, the mapping stands for the file as it was when mapped: a read beyond
// its end maps anew after a status call, so a file grown since is read to its new end. A file cut
// inside the mapping meanwhile faults at the copy (SIGBUS, caught as for the swap): the window is
// given up and the bytes are read with pread, which tells the file's end as it is now. Only a
// cut inside the mapping's last page reads as zeros from the cut to the page's end, as the swap
// reads them.
Result<std::size_t> PosixFileSystem::read_in_place(int handle, int64_t offset, char* buffer,
                                                   std::size_t size) {
  if (offset < 0) return read_at(handle, offset, buffer, size);
  // Under a JAM base's lock a header is read right before its Attribute is written: where the
  // window written through already holds the bytes, they are read from it, so that its pages are
  // not entered into a second mapping as well.
  if (window_.handle == handle && offset >= window_.start &&
      static_cast<uint64_t>(offset - window_.start) + size <= window_.length) {
    const auto from = static_cast<std::size_t>(offset - window_.start);
    if (without_bus_fault(window_.pages, window_.length,
                          [&] { std::memcpy(buffer, window_.pages + from, size); })) {
      return size;
    }
    drop_window();
  }
  const bool inside = read_window_.handle == handle && offset >= read_window_.start &&
                      static_cast<uint64_t>(offset - read_window_.start) + size <=
                          read_window_.length;
  if (!inside) {
    drop_read_window();
    const Result<FileStatus> status = stat_open(handle);
    if (!status.ok()) return status.err();
    if (status->size <= offset) return std::size_t{0};
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    const int64_t start = offset - offset % page;
    const auto length = static_cast<std::size_t>(std::min<int64_t>(
        status->size - start,
        std::max<int64_t>(kReadWindow, offset - start + static_cast<int64_t>(size))));
    // Mapped for writing too where the descriptor allows it: under a JAM base's lock each
    // header read is followed by a store into it, which then goes through the same pages.
    bool writable = true;
    void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, handle,
                         static_cast<off_t>(start));
    if (pages == MAP_FAILED && errno == EACCES) {
      writable = false;
      pages = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, handle, static_cast<off_t>(start));
    }
    // A file system that cannot map files is read as any other file.
    if (pages == MAP_FAILED) return read_at(handle, offset, buffer, size);
    read_window_ = {handle, static_cast<char*>(pages), start, length, writable};
    guard_bus_errors();
  }
  const auto from = static_cast<std::size_t>(offset - read_window_.start);
  const std::size_t count = std::min(size, read_window_.length - from);
  const bool whole =
      without_bus_fault(read_window_.pages, read_window_.length,
                        [&] { std::memcpy(buffer, read_window_.pages + from, count); });
  if (!whole) {
    // Cut below the read meanwhile: the mapping no longer stands for the file.
    drop_read_window();
    return read_at(handle, offset, buffer, size);
  }
  return count;
}

SysErr PosixFileSystem::close(int handle) {
  if (window_.handle == handle) drop_window();
  if (time_due_ == handle) set_change_time();
  if (read_window_.handle == handle) drop_read_window();
  // The descriptor is gone whatever close reports, so an interrupted close is not made again.
  return ::close(handle) == 0 || errno == EINTR ? SysErr::kNone : from_errno(errno);
}

Result<FileStatus> PosixFileSystem::stat(const std::string& path) {
  struct stat st {};
  if (::fstatat(base_fd_, path.c_str(), &st, 0) != 0) return from_errno(errno);
  return stat_of(st);
}

namespace {

// An exclusive flock tried once, without waiting: kLocked while another open file holds it.
SysErr flock_now(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return SysErr::kNone;
  return errno == EWOULDBLOCK ? SysErr::kLocked : from_errno(errno);
}

}  // namespace

Result<int> PosixFileSystem::try_lock(const std::string& path) {
  // As flock(1) does it: the file is made when missing, and the lock is the descriptor's. A
  // link in its place is never followed: it could make root create or lock any file.
  const int fd = ::openat(base_fd_, path.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return from_errno(errno);
  if (const SysErr err = flock_now(fd); err != SysErr::kNone) {
    ::close(fd);
    return err;
  }
  return fd;
}

namespace {

// A record lock on byte 0, as every JAM program takes it: fcntl F_SETLK (never the waiting
// F_SETLKW), whence SEEK_SET, start 0, length 1.
SysErr set_first_byte_lock(int handle, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  if (::fcntl(handle, F_SETLK, &range) == 0) return SysErr::kNone;
  // A lock held by another process is EAGAIN or EACCES, as the system chooses.
  return errno == EACCES || errno == EAGAIN ? SysErr::kLocked : from_errno(errno);
}

}  // namespace

SysErr PosixFileSystem::try_lock_first_byte(int handle) {
  return set_first_byte_lock(handle, F_WRLCK);
}

SysErr PosixFileSystem::unlock_first_byte(int handle) {
  return set_first_byte_lock(handle, F_UNLCK);
}

int PosixFileSystem::descriptor_of(int folder) const {
  if (folder == kNoFolder) return base_fd_;
  DIR* const open_folder = folders_.at(folder);
  return open_folder == nullptr ? -1 : dirfd(open_folder);
}

Result<int> PosixFileSystem::take_folder(int fd) {
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    const int e = errno;
    ::close(fd);
    return from_errno(e);
  }
  return folders_.take(d);
}

Result<int> PosixFileSystem::open_folder_in(int folder, const std::string& name) {
  const int fd = ::openat(descriptor_of(folder), name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Linux refuses a link with ENOTDIR when O_DIRECTORY is given: the name's own status tells
    // a link from a file.
    const int e = errno;
    struct stat own {};
    if (e == ENOTDIR &&
        ::fstatat(descriptor_of(folder), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(own.st_mode)) {
      return SysErr::kLinkLoop;
    }
    return from_errno(e);
  }
  // What was opened is judged, not the name: O_DIRECTORY already refuses all else, and the
  // status makes sure of it on every system.
  struct stat st {};
  const int looked = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (looked != 0 || !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return from_errno(looked != 0 ? looked : ENOTDIR);
  }
  return take_folder(fd);
}

Result<FileStatus> PosixFileSystem::stat_in(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(descriptor_of(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return from_errno(errno);
  }
  return stat_of(st);
}

Result<int> PosixFileSystem::create_new_in(int folder, const std::string& name) {
  return open_at(descriptor_of(folder), name.c_str(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
}

SysErr PosixFileSystem::link_in(int folder, const std::string& from, const std::string& to) {
  // Without AT_SYMLINK_FOLLOW a link that `from` is gets the new name itself, never its target.
  const int fd = descriptor_of(folder);
  if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0) return from_errno(errno);
  return SysErr::kNone;
}

SysErr PosixFileSystem::rename_new_in(int folder, const std::string& from, const std::string& to) {
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  const int fd = descriptor_of(folder);
  if (::syscall(SYS_renameat2, fd, from.c_str(), fd, to.c_str(), kNoReplace) == 0) {
    return SysErr::kNone;
  }
  if (errno != EINVAL && errno != ENOSYS) return from_errno(errno);
  if (const SysErr linked = link_in(folder, from, to); linked != SysErr::kNone) return linked;
  return remove_in(folder, from);
}

SysErr PosixFileSystem::remove_in(int folder, const std::string& name) {
  if (::unlinkat(descriptor_of(folder), name.c_str(), 0) != 0) return from_errno(errno);
  return SysErr::kNone;
}

SysErr PosixFileSystem::truncate(int handle, int64_t size) {
  if (::ftruncate(handle, static_cast<off_t>(size)) != 0) return from_errno(errno);
  return SysErr::kNone;
}

// O_APPEND: the kernel moves to the end and writes in one step, so the lines of runs writing at
// the same time never mix. A FIFO without a reader gives ENXIO rather than blocking; one with a
// reader, or a device, opens, and the caller's fstat refuses it.
Result<int> PosixFileSystem::open_for_append(const std::string& path) {
  return open_at(base_fd_, path.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                 0640);
}

Result<std::size_t> PosixFileSystem::append_to(int handle, const char* data, std::size_t size) {
  return io_result(::write(handle, data, size));
}

uint32_t PosixProcesses::own_id() { return static_cast<uint32_t>(::getpid()); }

bool PosixProcesses::alive(uint32_t id) {
  if (id == 0 || id > 0x7FFFFFFF) return false;
  // EPERM: it runs as another user.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

Result<FileStatus> PosixFileSystem::stat_open(int handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return from_errno(errno);
  return stat_of(st);
}

Result<int> PosixFileSystem::open_folder(const std::string& path) {
  const int fd = ::openat(base_fd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return from_errno(errno);
  return take_folder(fd);
}

Result<std::optional<FolderEntry>> PosixFileSystem::read_folder(int folder) {
  DIR* const d = folders_.at(folder);
  if (d == nullptr) return SysErr::kBadHandle;
  for (;;) {
    // readdir tells the end of the folder from an error only by errno.
    errno = 0;
    const dirent* e = readdir(d);
    if (e == nullptr) {
      if (errno != 0) return from_errno(errno);
      return std::optional<FolderEntry>();
    }
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") {
      return std::optional<FolderEntry>(FolderEntry{std::string(name), kind_of(e->d_type), false});
    }
  }
}

namespace {

// The signals that end a run, the actions they had before, and what came while they were held
// or while console bytes were pending, and when. A handler may touch only these.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_before[3];
volatile sig_atomic_t g_held = 0;
volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_waiting = 0;
std::atomic<int64_t> g_came_ns{0};  // when the signal that waits came (CLOCK_MONOTONIC)
static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler stores it");

// Once a signal waits, an alarm every 10 ms cuts short whatever call blocks (no handler here
// asks for SA_RESTART): a console write that a reader who reads nothing would keep forever
// returns, the run sees the signal, and it writes on only until its time is up, 0.8 s after
// the signal came, so that the run ends within a second. An alarm that comes right before a
// write starts is followed by another 10 ms later: no moment lets a write block for good.
constexpr suseconds_t kAlarmMicroseconds = 10000;
constexpr int64_t kTimeToEndNs = 800 * 1000 * 1000;

int index_of(int sig) { return sig == SIGINT ? 0 : sig == SIGTERM ? 1 : 2; }

int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void on_alarm(int) {}

void set_alarms(bool on) {
  itimerval every{};
  if (on) {
    every.it_interval.tv_usec = kAlarmMicroseconds;
    every.it_value.tv_usec = kAlarmMicroseconds;
  }
  setitimer(ITIMER_REAL, &every, nullptr);
}

// What the signal would have done without NOVRA's handler, done now.
void take_effect(int sig) {
  sigaction(sig, &g_before[index_of(sig)], nullptr);
  raise(sig);
}

// With nothing held and nothing pending for the console there is nothing to finish: the signal
// takes effect at once, as it would without NOVRA. Else it waits for the run, and the alarms
// start. The first that comes decides.
void on_ending_signal(int sig) {
  if (g_held == 0 && g_pending == 0) {
    take_effect(sig);
    return;
  }
  if (g_waiting != 0) return;
  g_came_ns = now_ns();
  g_waiting = sig;
  struct sigaction alarm {};
  alarm.sa_handler = on_alarm;
  sigemptyset(&alarm.sa_mask);
  sigaction(SIGALRM, &alarm, nullptr);
  set_alarms(true);
}

}  // namespace

// Flags the handler reads, rather than the signal mask: holding costs no system call. Without
// SA_RESTART a call that blocks when the signal comes returns at once (EINTR, or a short write);
// every call of the program is made again after an interruption, unless a signal waits to end
// the run. One handler runs at a time; SIGALRM, which cuts calls short, is never blocked.
PosixSignals::PosixSignals() {
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
  for (const int sig : kEnding) {
    struct sigaction& before = g_before[index_of(sig)];
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = on_ending_signal;
    sigemptyset(&handler.sa_mask);
    for (const int other : kEnding) sigaddset(&handler.sa_mask, other);
    sigaction(sig, &handler, nullptr);
  }
}

void PosixSignals::hold() { g_held = 1; }

void PosixSignals::release() {
  g_held = 0;
  const int sig = g_waiting;
  if (sig == 0) return;
  set_alarms(false);
  g_waiting = 0;
  take_effect(sig);
}

bool PosixSignals::waiting() const { return g_waiting != 0; }

bool PosixSignals::held() const { return g_held != 0; }

void PosixSignals::output_pending(bool pending) { g_pending = pending ? 1 : 0; }

bool PosixSignals::time_up() const {
  return g_waiting != 0 && now_ns() - g_came_ns >= kTimeToEndNs;
}

// flock on the folder's own descriptor: it needs no file of its own, and it is no lock that
// tossers or editors know, so they work on meanwhile as ever.
SysErr PosixFileSystem::try_lock_folder(int folder) {
  DIR* const d = folders_.at(folder);
  if (d == nullptr) return SysErr::kBadHandle;
  return flock_now(dirfd(d));
}

void PosixFileSystem::close_folder(int folder) {
  if (DIR* const d = folders_.release(folder); d != nullptr) closedir(d);
}

// None of the members has opened anything yet: the current folder is AT_FDCWD.
PosixSystem::PosixSystem(Guards guards) {
  if (guards == Guards::kOff) return;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is this one.
      (void)::open("/dev/null", O_RDWR);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> arguments_of(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace novra
