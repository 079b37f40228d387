// The floor: the least a program must do to give a netmail folder the result of
// "NOVRA <net>/<node> /C", and nothing else. It reads the folder once, opens each *.MSG file,
// reads its first 1,024 bytes, and where the message is an unsent, unreceived one to the node
// without a point it writes the 190 header bytes back with Crash set and Hold cleared, then closes
// the file. No console text, no status call, no path walk per file (names are opened relative to
// the open folder), no copies.
//
//   novra_floor <folder> <net>/<node> [--allowed]
//
// With --allowed it also makes, as cheaply as they can be made, the calls the job must add to the
// floor: each file opened without following a link or blocking and judged by a status call of
// what was opened; before a header is changed, its first bytes read again (another program may
// have changed them) and only the attribute word written, as a compare-and-swap on the file's
// first page mapped shared (mmap, the bytes compared, the word swapped, munmap: a file cut
// meanwhile is never made longer), with a SIGBUS handler installed once for a page cut away;
// after the write a status call of the file (cut or renamed over meanwhile?); and the report
// line of each changed message written out at once, the other console texts kept and written
// with it. That run is the fastest NOVRA could
// be with those calls. It prints one line at the end: the number of messages changed.
#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kReadSize = 1024;
constexpr std::size_t kHeaderSize = 190;
constexpr std::size_t kDestNode = 166;
constexpr std::size_t kDestNet = 174;
constexpr std::size_t kAttr = 186;
constexpr unsigned kCrash = 0x0002;
constexpr unsigned kRecd = 0x0004;
constexpr unsigned kSent = 0x0008;
constexpr unsigned kHold = 0x0200;

unsigned word_at(const unsigned char* p) { return p[0] | (p[1] << 8); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A name NOVRA would take: 1 to 8 bytes, ".MSG" in any case, a positive leading number. The
// benchmark folders hold nothing else, so this short test gives the same selection.
bool is_message_name(const char* name) {
  const std::size_t len = std::strlen(name);
  if (len < 5 || len > 12 || name[len - 4] != '.') return false;
  if (upper(name[len - 3]) != 'M' || upper(name[len - 2]) != 'S' || upper(name[len - 1]) != 'G')
    return false;
  unsigned value = 0;
  for (const char* p = name; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return value > 0;
}

// The TOPT kludge line ("\1TOPT") anywhere in the bytes read means the message is to a point.
bool has_point(const unsigned char* buf, std::size_t size) {
  return memmem(buf, size, "\001TOPT", 5) != nullptr;
}

// The console texts NOVRA writes: the progress text (blanks and backspaces erasing the last one,
// "Reading" and the number, backspaces) and the report line.
struct Text {
  char bytes[96];
  int size;
};

int number_length(const char* name) {
  int n = 0;
  while (name[n] != '.') ++n;
  return n;
}

Text progress_text(const char* name) {
  Text t{};
  t.size = std::snprintf(t.bytes, sizeof t.bytes,
                         "              \b\b\b\b\b\b\b\b\b\b\b\b\b\b\bReading %.*s"
                         "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b",
                         number_length(name), name);
  return t;
}

Text report_line(const char* name, unsigned net, unsigned node) {
  Text t{};
  t.size = std::snprintf(t.bytes, sizeof t.bytes, "CRASHing #%.*s to %u/%u.0\r\n",
                         number_length(name), name, net, node);
  return t;
}

// Console texts kept and written out together, as NOVRA does when its output is no terminal.
char g_kept[1 << 16];
std::size_t g_kept_size = 0;

void flush_kept() {
  if (g_kept_size != 0 && write(STDOUT_FILENO, g_kept, g_kept_size) < 0) g_kept_size = 0;
  g_kept_size = 0;
}

void kept_text(const Text& t) {
  if (g_kept_size + static_cast<std::size_t>(t.size) > sizeof g_kept) flush_kept();
  std::memcpy(g_kept + g_kept_size, t.bytes, static_cast<std::size_t>(t.size));
  g_kept_size += static_cast<std::size_t>(t.size);
}

// The compare-and-swap of the attribute word on the file's first page, as cheaply as it can be
// made safe: one handler for the whole run, armed by the jump it is to take.
sigjmp_buf* volatile g_jump = nullptr;

void on_bus_error(int) {
  if (g_jump != nullptr) siglongjmp(*g_jump, 1);
  signal(SIGBUS, SIG_DFL);
}

bool swap_attribute(int fd, const unsigned char* expected, std::size_t size, unsigned updated) {
  void* const page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) return false;
  auto* const bytes = static_cast<unsigned char*>(page);
  volatile bool swapped = false;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) == 0) {
    g_jump = &jump;
    if (std::memcmp(bytes, expected, size) == 0) {
      uint16_t old_word = static_cast<uint16_t>(word_at(expected + kAttr));
      swapped = __atomic_compare_exchange_n(reinterpret_cast<uint16_t*>(bytes + kAttr), &old_word,
                                            static_cast<uint16_t>(updated), false,
                                            __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    }
  }
  g_jump = nullptr;
  return munmap(page, 4096) == 0 && swapped;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned net = 0;
  unsigned node = 0;
  const bool allowed = argc == 4 && std::strcmp(argv[3], "--allowed") == 0;
  if ((argc != 3 && !allowed) || std::sscanf(argv[2], "%u/%u", &net, &node) != 2) {
    std::fprintf(stderr, "usage: novra_floor <folder> <net>/<node> [--allowed]\n");
    return 2;
  }
  DIR* folder = opendir(argv[1]);
  if (folder == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const int folder_fd = dirfd(folder);
  bool guarded = false;
  unsigned changed = 0;
  unsigned char buf[kReadSize];
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
      continue;
    if (!is_message_name(entry->d_name)) continue;
    const int fd = openat(folder_fd, entry->d_name,
                          O_RDWR | O_CLOEXEC | (allowed ? O_NOFOLLOW | O_NONBLOCK : 0));
    if (fd < 0) continue;
    if (allowed) {
      struct stat st {};
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
        close(fd);
        continue;
      }
      kept_text(progress_text(entry->d_name));
    }
    const ssize_t got = read(fd, buf, kReadSize);
    if (got >= static_cast<ssize_t>(kHeaderSize) && word_at(buf + kDestNet) == net &&
        word_at(buf + kDestNode) == node) {
      const unsigned attr = word_at(buf + kAttr);
      if ((attr & (kRecd | kSent)) == 0 && !has_point(buf, static_cast<std::size_t>(got))) {
        const unsigned updated = (attr | kCrash) & ~kHold;
        buf[kAttr] = static_cast<unsigned char>(updated & 0xFF);
        buf[kAttr + 1] = static_cast<unsigned char>(updated >> 8);
        if (!allowed) {
          if (pwrite(fd, buf, kHeaderSize, 0) == static_cast<ssize_t>(kHeaderSize)) ++changed;
        } else {
          unsigned char again[kReadSize];
          struct stat st {};
          if (!guarded) {
            struct sigaction guard {};
            guard.sa_handler = on_bus_error;
            guard.sa_flags = SA_NODEFER;
            sigemptyset(&guard.sa_mask);
            sigaction(SIGBUS, &guard, nullptr);
            guarded = true;
          }
          // The host is little-endian, as the header is: the word as it stands in memory.
          if (pread(fd, again, kReadSize, 0) == got &&
              swap_attribute(fd, again, static_cast<std::size_t>(got), updated) &&
              fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kAttr + 2) &&
              st.st_nlink > 0) {
            ++changed;
            kept_text(report_line(entry->d_name, net, node));
            flush_kept();
          }
        }
      }
    }
    close(fd);
  }
  closedir(folder);
  flush_kept();
  std::printf("%u\n", changed);
  return 0;
}
