// The platform seam on Win32. One system call per method where one does it; GetLastError is
// turned into SysErr here once.
#include "platform/win32_platform.h"
#include "platform/word_swap.h"

#include <windows.h>
#include <aclapi.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace novra {
namespace {

SysErr from_error(DWORD e) {
  switch (e) {
    case ERROR_SUCCESS: return SysErr::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return SysErr::kNoEntry;
    case ERROR_DIRECTORY: return SysErr::kNotFolder;
    case ERROR_FILENAME_EXCED_RANGE: return SysErr::kNameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME: return SysErr::kLinkLoop;
    case ERROR_TOO_MANY_OPEN_FILES: return SysErr::kTooManyOpen;
    case ERROR_ACCESS_DENIED: return SysErr::kAccessDenied;
    case ERROR_WRITE_PROTECT: return SysErr::kReadOnlyFs;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return SysErr::kIo;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return SysErr::kNoSpace;
    case ERROR_FILE_TOO_LARGE: return SysErr::kTooLarge;
    case ERROR_OPERATION_ABORTED: return SysErr::kInterrupted;
    case ERROR_INVALID_HANDLE: return SysErr::kBadHandle;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return SysErr::kLocked;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return SysErr::kExists;
    default: return SysErr::kOther;
  }
}

SysErr last_error() { return from_error(GetLastError()); }

bool is_utf8_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// FILETIME counts 100 ns from 1601; Unix time seconds from 1970.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;

int64_t unix_of(const FILETIME& t) {
  const uint64_t ticks = (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
  return ticks < kFileTimeOf1970 ? 0 : static_cast<int64_t>((ticks - kFileTimeOf1970) / 10000000u);
}

// A reparse point (a symbolic link or a junction) counts as a link, whatever it points to.
EntryKind kind_of(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::kLink
         : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::kFolder
                                                          : EntryKind::kRegular;
}

// Why LockFileEx refused: an error the table does not name counts as the lock being held by
// another process, as ERROR_LOCK_VIOLATION does.
SysErr lock_refusal() {
  const SysErr err = last_error();
  return err == SysErr::kOther ? SysErr::kLocked : err;
}

FileStatus stat_of(DWORD attributes, uint64_t size, DWORD links) {
  FileStatus st;
  st.kind = kind_of(attributes);
  st.owner_writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  st.size = static_cast<int64_t>(size);
  // A listing's attributes tell no links (links 1 then): only an open file's information does.
  st.names = static_cast<uint32_t>(links);
  return st;
}

// What an open handle's information says of its file: kind, write bit, size, links, identity
// and the time of its last change.
FileStatus stat_of(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus st = stat_of(info.dwFileAttributes,
                          (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                          info.nNumberOfLinks);
  st.device = info.dwVolumeSerialNumber;
  st.identity = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  st.modified = unix_of(info.ftLastWriteTime);
  return st;
}

// The token's information of one class, as the bytes the system gives; empty when it gives none.
std::string token_information(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  (void)GetTokenInformation(token, what, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size)) return {};
  return buffer;
}

// The owners a file made by this process may have: its user, and the owner its token gives the
// files it makes (the Administrators group for an elevated process), as SIDs' bytes, asked once.
const std::vector<std::string>& own_owners() {
  static const std::vector<std::string> owners = [] {
    std::vector<std::string> sids;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sids;
    const auto add = [&](PSID sid) {
      if (sid != nullptr && IsValidSid(sid)) {
        sids.emplace_back(static_cast<const char*>(sid), GetLengthSid(sid));
      }
    };
    const std::string user = token_information(token, TokenUser);
    if (user.size() >= sizeof(TOKEN_USER)) {
      TOKEN_USER self;
      std::memcpy(&self, user.data(), sizeof self);
      add(self.User.Sid);
    }
    const std::string made = token_information(token, TokenOwner);
    if (made.size() >= sizeof(TOKEN_OWNER)) {
      TOKEN_OWNER default_owner;
      std::memcpy(&default_owner, made.data(), sizeof default_owner);
      add(default_owner.Owner);
    }
    CloseHandle(token);
    return sids;
  }();
  return owners;
}

// Whether an open file's owner is one of this process's own. A file whose owner cannot be read
// counts as another's.
bool owned_by_self(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool same = false;
  if (owner != nullptr && IsValidSid(owner)) {
    const std::string sid(static_cast<const char*>(owner), GetLengthSid(owner));
    for (const std::string& own : own_owners()) same = same || own == sid;
  }
  LocalFree(descriptor);
  return same;
}

std::atomic<bool> g_signals_held{false};
std::atomic<bool> g_output_pending{false};
std::atomic<bool> g_signal_waiting{false};
std::atomic<bool> g_time_up{false};
HANDLE g_main_thread = nullptr;  // the thread that runs NOVRA, whose console writes may block

// Windows calls the handler on a thread of its own. With nothing held and no console bytes
// pending, the default ends the process. Else the signal waits for the run; meanwhile the run's
// thread has whatever call blocks it (a console write that a pipe nobody reads keeps) cut short
// every 10 ms or so, and 0.8 s after the signal its time is up. The run ends the process itself.
BOOL WINAPI on_console_control(DWORD /*kind*/) {
  if (!g_signals_held && !g_output_pending) return FALSE;
  if (g_signal_waiting.exchange(true)) return TRUE;
  const ULONGLONG came = GetTickCount64();
  while (g_signal_waiting) {
    if (g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
    Sleep(10);
    if (GetTickCount64() - came >= 800) g_time_up = true;
  }
  return TRUE;
}

}  // namespace

std::wstring wide_of(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A well-formed UTF-8 sequence of two or three bytes; anything else is one Latin-1 byte.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < bytes.size() && is_utf8_continuation(bytes[i + 1])) {
      wide += static_cast<wchar_t>(((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < bytes.size() &&
               is_utf8_continuation(bytes[i + 1]) && is_utf8_continuation(bytes[i + 2])) {
      wide += static_cast<wchar_t>(((c & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                   (bytes[i + 2] & 0x3F));
      i += 3;
    } else {
      wide += static_cast<wchar_t>(c);
      ++i;
    }
  }
  return wide;
}

std::string bytes_of(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (const wchar_t w : wide) {
    const auto u = static_cast<uint32_t>(w);
    if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (u < 0x800) {
      bytes += static_cast<char>(0xC0 | (u >> 6));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (u >> 12));
      bytes += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return bytes;
}

Result<std::size_t> Win32Console::write(std::string_view bytes) {
  const HANDLE out = GetStdHandle(stream_ == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return SysErr::kBadHandle;
  DWORD written = 0;
  if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return last_error();
  }
  return std::size_t{written};
}

bool Win32Console::is_terminal() const {
  const HANDLE out = GetStdHandle(stream_ == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode);
}

Win32Clock::Win32Clock() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  frequency_ = f.QuadPart > 0 ? f.QuadPart : 1;
}

uint64_t Win32Clock::timer_cycles() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const auto count = static_cast<uint64_t>(now.QuadPart);
  const auto frequency = static_cast<uint64_t>(frequency_);
  return count / frequency * kTimerHz + count % frequency * kTimerHz / frequency;
}

uint32_t Win32Clock::ticks() { return static_cast<uint32_t>(timer_cycles() / kCyclesPerTick); }

void Win32Clock::sleep_until_next_tick() {
  const uint64_t now = timer_cycles();
  const uint64_t next = (now / kCyclesPerTick + 1) * kCyclesPerTick;
  // Sleep takes milliseconds: round up, so that the tick has changed on waking.
  const uint64_t ms = ((next - now) * 1000 + kTimerHz - 1) / kTimerHz;
  Sleep(static_cast<DWORD>(ms == 0 ? 1 : ms));
}

int64_t Win32Clock::unix_time() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return unix_of(now);
}

LocalTime Win32Clock::local_time() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10, t.wDay, t.wMonth};
}

struct Win32FileSystem::Folder {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW first{};
  bool first_pending = false;  // FindFirstFileExW's entry is still to be handed out
  std::wstring path;           // the folder, for its lock and the names in it
  HANDLE lock = nullptr;       // the mutex of the folder's lock, once held
  HANDLE held = INVALID_HANDLE_VALUE;  // open_folder_in's: keeps the folder from being renamed
};

namespace {

void close_folder_handles(Win32FileSystem::Folder* f) {
  if (f->find != INVALID_HANDLE_VALUE) FindClose(f->find);
  if (f->held != INVALID_HANDLE_VALUE) CloseHandle(f->held);
  if (f->lock != nullptr) {
    ReleaseMutex(f->lock);
    CloseHandle(f->lock);
  }
  delete f;
}

}  // namespace

Win32FileSystem::Win32FileSystem(const std::string& base) : base_(base == "." ? "" : base) {}

Win32FileSystem::~Win32FileSystem() {
  handles_.close_all([](void* h) { CloseHandle(h); });
  folders_.close_all([](Folder* f) { close_folder_handles(f); });
}

std::wstring Win32FileSystem::full(const std::string& path) const {
  const bool absolute = (path.size() > 1 && path[1] == ':') || path.starts_with('/') ||
                        path.starts_with('\\');
  std::string joined = absolute || base_.empty() ? path : base_ + "/" + path;
  for (char& c : joined) {
    if (c == '/') c = '\\';
  }
  return wide_of(joined.empty() ? "." : joined);
}

std::wstring Win32FileSystem::full_in(int folder, const std::string& name) const {
  if (folder == kNoFolder) return full(name);
  const Folder* const f = folders_.at(folder);
  if (f == nullptr) return std::wstring();
  std::wstring path = f->path;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  std::wstring leaf = wide_of(name);
  for (wchar_t& c : leaf) {
    if (c == L'/') c = L'\\';
  }
  return path + leaf;
}

// 0, 1 and 2 are never a file's number.
int Win32FileSystem::keep(void* handle) { return handles_.take(handle) + 3; }

void* Win32FileSystem::handle_of(int handle) const { return handles_.at(handle - 3); }

Result<int> Win32FileSystem::open_path(const std::wstring& path, OpenMode mode, bool no_links) {
  const DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Other programs may go on reading and writing the file, as on Linux; a folder opens too, to
  // be told apart by its attributes. A link is opened as itself, never followed.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (no_links ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE h = CreateFileW(path.c_str(), access,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const SysErr err = last_error();
    // A folder opened for writing is refused as access denied; say what it is.
    if (err == SysErr::kAccessDenied) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return SysErr::kIsFolder;
      }
    }
    return err;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    if (no_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      CloseHandle(h);
      return SysErr::kLinkLoop;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && mode != OpenMode::kRead) {
      CloseHandle(h);
      return SysErr::kIsFolder;
    }
  }
  return keep(h);
}

Result<int> Win32FileSystem::open(const std::string& path, OpenMode mode) {
  return open_path(full(path), mode, false);
}

Result<int> Win32FileSystem::open_in(int folder, const std::string& folder_path,
                                     const std::string& name, OpenMode mode) {
  // A folder of open_folder_in cannot be renamed while it is open: its own path is the one.
  const Folder* const f = folders_.at(folder);
  if (f != nullptr && f->held != INVALID_HANDLE_VALUE) {
    return open_path(full_in(folder, name), mode, true);
  }
  return open_path(full(folder_path + name), mode, true);
}

SysErr Win32FileSystem::may_write_in(int /*folder*/, const std::string& /*folder_path*/,
                                     const std::string& /*name*/) {
  return SysErr::kNone;
}

Result<std::size_t> Win32FileSystem::read_at(int handle, int64_t offset, char* buffer, std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!ReadFile(handle_of(handle), buffer, static_cast<DWORD>(size), &got, &at)) {
    const DWORD e = GetLastError();
    if (e == ERROR_HANDLE_EOF) return std::size_t{0};
    return from_error(e);
  }
  return std::size_t{got};
}

Result<std::size_t> Win32FileSystem::write_at(int handle, int64_t offset, const char* data,
                                              std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD put = 0;
  if (!WriteFile(handle_of(handle), data, static_cast<DWORD>(size), &put, &at)) {
    return last_error();
  }
  return std::size_t{put};
}

// No view is kept between the writes: a mapped view would keep every other program from cutting
// or rewriting the file until it is closed.
Result<std::size_t> Win32FileSystem::write_in_place(int handle, int64_t offset, const char* data,
                                                    std::size_t size) {
  LARGE_INTEGER file_size;
  if (!GetFileSizeEx(handle_of(handle), &file_size)) return last_error();
  if (offset < 0 || file_size.QuadPart - offset < static_cast<int64_t>(size)) {
    return std::size_t{0};
  }
  return write_at(handle, offset, data, size);
}

// Through a view of the file's first bytes: while a view is mapped, no program can cut the file
// below it (SetEndOfFile fails), so the swap can never fault or make the file longer.
Result<WordSwap> Win32FileSystem::swap_word_at(int handle, int64_t offset,
                                               std::string_view expected, uint16_t desired) {
  if (!swap_fits(offset, expected)) return SysErr::kOther;
  const auto pos = static_cast<std::size_t>(offset);
  const HANDLE h = handle_of(handle);
  if (h == nullptr) return SysErr::kBadHandle;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return last_error();
  if (size.QuadPart < offset + 2) return WordSwap::kTooShort;
  // Shorter than what the decision was made on: it changed.
  if (static_cast<uint64_t>(size.QuadPart) < expected.size()) return WordSwap::kChanged;
  const HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (mapping == nullptr) {
    const SysErr err = last_error();
    // A handle open for reading only cannot be mapped for writing.
    return err == SysErr::kAccessDenied ? SysErr::kBadHandle : err;
  }
  void* const view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, expected.size());
  if (view == nullptr) {
    const SysErr err = last_error();
    CloseHandle(mapping);
    return err;
  }
  auto* const bytes = static_cast<unsigned char*>(view);
  WordSwap outcome = WordSwap::kChanged;
  if (std::memcmp(bytes, expected.data(), expected.size()) == 0) {
    const SwapWords words = swap_words(expected, pos, desired);
    const auto old_word = static_cast<SHORT>(words.old_word);
    const auto new_word = static_cast<SHORT>(words.new_word);
    auto* const word = reinterpret_cast<volatile SHORT*>(bytes + pos);
    if (InterlockedCompareExchange16(word, new_word, old_word) == old_word) {
      outcome = WordSwap::kSwapped;
      // And once more after it: a change that came in between is undone by putting the old
      // word back, but only while the word is still NOVRA's, so that another program's write
      // to it stands. Either way nothing of NOVRA's stays, and the message is decided afresh.
      // (A compare-exchange of the word with itself is the atomic load.)
      if (!rest_as_decided(bytes, expected, pos) ||
          InterlockedCompareExchange16(word, new_word, new_word) != new_word) {
        (void)InterlockedCompareExchange16(word, old_word, new_word);
        outcome = WordSwap::kChanged;
      }
    }
  }
  const SysErr unmapped = UnmapViewOfFile(view) != 0 ? SysErr::kNone : last_error();
  CloseHandle(mapping);
  return swap_outcome(outcome == WordSwap::kSwapped, unmapped, offset + 2, stat_open(handle));
}

SysErr Win32FileSystem::close(int handle) {
  void* const h = handles_.release(handle - 3);
  if (h == nullptr) return SysErr::kBadHandle;
  return CloseHandle(h) ? SysErr::kNone : last_error();
}

Result<FileStatus> Win32FileSystem::stat(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(full(path).c_str(), GetFileExInfoStandard, &data)) {
    return last_error();
  }
  return stat_of(data.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT,
                 (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, 1);
}

Result<FileStatus> Win32FileSystem::stat_open(int handle) {
  const HANDLE h = handle_of(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (h == nullptr) return SysErr::kBadHandle;
  if (!GetFileInformationByHandle(h, &info)) return last_error();
  // A device or a pipe is no disk file, whatever its attributes say.
  if (GetFileType(h) != FILE_TYPE_DISK) return FileStatus{EntryKind::kOther, false, 0, 1};
  FileStatus st = stat_of(info);
  st.owned_by_self = owned_by_self(h);
  // Who else may write a file is its ACL, which a file takes from its folder when it is made:
  // NOVRA's own flag shares it with every other file of the outbound, so the owner alone tells
  // a file NOVRA made from one another user made.
  st.others_may_write = false;
  // A file that is to be deleted has no name left for later opens.
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending) {
    st.names = 0;
  }
  return st;
}

Result<int> Win32FileSystem::create_new_in(int folder, const std::string& name) {
  const std::wstring path = full_in(folder, name);
  if (path.empty()) return SysErr::kBadHandle;
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  return keep(h);
}

SysErr Win32FileSystem::link_in(int folder, const std::string& from, const std::string& to) {
  const std::wstring source = full_in(folder, from);
  if (source.empty()) return SysErr::kBadHandle;
  if (!CreateHardLinkW(full_in(folder, to).c_str(), source.c_str(), nullptr)) return last_error();
  return SysErr::kNone;
}

SysErr Win32FileSystem::rename_new_in(int folder, const std::string& from, const std::string& to) {
  const std::wstring source = full_in(folder, from);
  if (source.empty()) return SysErr::kBadHandle;
  if (!MoveFileExW(source.c_str(), full_in(folder, to).c_str(), 0)) return last_error();
  return SysErr::kNone;
}

SysErr Win32FileSystem::remove_in(int folder, const std::string& name) {
  const std::wstring path = full_in(folder, name);
  if (path.empty()) return SysErr::kBadHandle;
  if (!DeleteFileW(path.c_str())) return last_error();
  return SysErr::kNone;
}

SysErr Win32FileSystem::truncate(int handle, int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!SetFileInformationByHandle(handle_of(handle), FileEndOfFileInfo, &end, sizeof end)) {
    return last_error();
  }
  return SysErr::kNone;
}

// A handle with FILE_APPEND_DATA and no FILE_WRITE_DATA writes only at the file's end, each
// write there as one step, as O_APPEND does. A link in its place is opened as itself and refused;
// a folder is refused as such (the caller's status call refuses anything but a file).
Result<int> Win32FileSystem::open_for_append(const std::string& path) {
  const std::wstring name = full(path);
  const HANDLE h = CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const SysErr err = last_error();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (err == SysErr::kAccessDenied && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return SysErr::kIsFolder;
    }
    return err;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    const SysErr err = last_error();
    CloseHandle(h);
    return err;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(h);
    return SysErr::kLinkLoop;
  }
  return keep(h);
}

Result<std::size_t> Win32FileSystem::append_to(int handle, const char* data, std::size_t size) {
  DWORD put = 0;
  if (!WriteFile(handle_of(handle), data, static_cast<DWORD>(size), &put, nullptr)) {
    return last_error();
  }
  return std::size_t{put};
}

Result<FileStatus> Win32FileSystem::stat_in(int folder, const std::string& name) {
  const std::wstring path = full_in(folder, name);
  if (path.empty()) return SysErr::kBadHandle;
  const HANDLE h = CreateFileW(path.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  const SysErr err = known ? SysErr::kNone : last_error();
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  if (!known) return err;
  if (!disk) return FileStatus{EntryKind::kOther, false, 0, 1};
  return stat_of(info);
}

uint32_t Win32Processes::own_id() { return GetCurrentProcessId(); }

bool Win32Processes::alive(uint32_t id) {
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id);
  // No such process: ERROR_INVALID_PARAMETER; one of another user that cannot be opened runs.
  if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

Result<int> Win32FileSystem::try_lock(const std::string& path) {
  // A link in its place is opened as itself and refused, never followed.
  const HANDLE h = CreateFileW(full(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    const SysErr err = last_error();
    CloseHandle(h);
    return err;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(h);
    return SysErr::kLinkLoop;
  }
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &whole)) {
    const SysErr err = lock_refusal();
    CloseHandle(h);
    return err;
  }
  return keep(h);
}

// Byte 0 locked exclusively, as a one-byte _locking at the start of the file locks it: other
// processes can then neither lock, read nor write that byte until it is unlocked.
SysErr Win32FileSystem::try_lock_first_byte(int handle) {
  const HANDLE h = handle_of(handle);
  if (h == nullptr) return SysErr::kBadHandle;
  OVERLAPPED first{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
    return SysErr::kNone;
  }
  return lock_refusal();
}

SysErr Win32FileSystem::unlock_first_byte(int handle) {
  const HANDLE h = handle_of(handle);
  if (h == nullptr) return SysErr::kBadHandle;
  OVERLAPPED first{};
  return UnlockFileEx(h, 0, 1, 0, &first) ? SysErr::kNone : last_error();
}

Result<int> Win32FileSystem::open_folder(const std::string& path) {
  return list_at(full(path), INVALID_HANDLE_VALUE);
}

Result<int> Win32FileSystem::list_at(const std::wstring& path, void* held) {
  std::wstring pattern = path;
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  auto* folder = new Folder;
  folder->held = held;
  folder->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &folder->first,
                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (folder->find == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    close_folder_handles(folder);
    // A folder with nothing in it at all has not even "." and ".."; that is no error.
    if (e == ERROR_FILE_NOT_FOUND) return SysErr::kNoEntry;
    return from_error(e);
  }
  folder->first_pending = true;
  folder->path = path;
  return folders_.take(folder);
}

Result<int> Win32FileSystem::open_folder_in(int folder, const std::string& name) {
  const std::wstring path = full_in(folder, name);
  if (path.empty()) return SysErr::kBadHandle;
  const HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    const SysErr err = last_error();
    CloseHandle(h);
    return err;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(h);
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? SysErr::kLinkLoop
                                                                       : SysErr::kNotFolder;
  }
  return list_at(path, h);
}

Result<std::optional<FolderEntry>> Win32FileSystem::read_folder(int folder) {
  Folder* const open = folders_.at(folder);
  if (open == nullptr) return SysErr::kBadHandle;
  Folder& f = *open;
  for (;;) {
    WIN32_FIND_DATAW data;
    if (f.first_pending) {
      data = f.first;
      f.first_pending = false;
    } else if (!FindNextFileW(f.find, &data)) {
      const DWORD e = GetLastError();
      if (e == ERROR_NO_MORE_FILES) return std::optional<FolderEntry>();
      return from_error(e);
    }
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD a = data.dwFileAttributes;
    return std::optional<FolderEntry>(FolderEntry{
        bytes_of(name), kind_of(a), (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
  }
}

// A folder cannot be locked on Windows without keeping some other program out of it: a share
// mode that refuses a second NOVRA's open of the folder also refuses the open of the folder that
// a rename into it makes, or a listing. The lock is a mutex of the system's instead, named for
// the folder's volume and file index (so every path to the folder names the same one), which
// no other program knows. The system gives it up when its holder ends, however it ends.
SysErr Win32FileSystem::try_lock_folder(int folder) {
  Folder* const f = folders_.at(folder);
  if (f == nullptr) return SysErr::kBadHandle;
  if (f->lock != nullptr) return SysErr::kNone;
  const HANDLE h = CreateFileW(f->path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  const SysErr err = known ? SysErr::kNone : last_error();
  CloseHandle(h);
  if (!known) return err;
  const std::wstring name = L"Global\\novra-folder-" +
                            std::to_wstring(info.dwVolumeSerialNumber) + L"-" +
                            std::to_wstring((uint64_t{info.nFileIndexHigh} << 32) |
                                            info.nFileIndexLow);
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    // Made by a NOVRA of another user, which this one may not open: held by another.
    const SysErr made = last_error();
    return made == SysErr::kAccessDenied ? SysErr::kLocked : made;
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  // An abandoned mutex is one whose holder ended: it is this one's now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    f->lock = mutex;
    return SysErr::kNone;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? SysErr::kLocked : SysErr::kOther;
}

void Win32FileSystem::close_folder(int folder) {
  Folder* const f = folders_.release(folder);
  if (f != nullptr) close_folder_handles(f);
}

void Win32Signals::hold() { g_signals_held = true; }

void Win32Signals::release() {
  g_signals_held = false;
  // What the default handler would have done: end the process as Ctrl-C ends it.
  if (g_signal_waiting.exchange(false)) ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool Win32Signals::waiting() const { return g_signal_waiting.load(); }

bool Win32Signals::held() const { return g_signals_held.load(); }

void Win32Signals::output_pending(bool pending) { g_output_pending = pending; }

bool Win32Signals::time_up() const { return g_time_up.load(); }

Win32System::Win32System() {
  // A real handle of this thread (GetCurrentThread gives one that names the caller's thread).
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread,
                  0, FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

std::vector<std::string> arguments_of(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bytes_of(argv[i]));
  return args;
}

}  // namespace novra
