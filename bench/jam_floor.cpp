// The floor of a JAM run: the least a program must do to give a JAM base the result of
// "NOVRA --jam BASE <net>/<node> /C", and nothing else. It maps BASE.jhr shared, takes the
// base's lock (a write lock on byte 0 of .jhr, F_SETLK, as every JAM program takes it), reads
// BASE.jdx in pieces of 1 MiB and, for each record, looks once at the header it points to in the
// mapping: a message whose DADDRESS is ZONE:<net>/<node> (no point) and that is neither SENT,
// READ nor DELETED gets its four Attribute bytes stored through the mapping, CRASH set and HOLD
// cleared. Then ModCounter plus one, the mapping dropped, the lock let go. Every message is
// decided once, under the lock, on what it holds then. No console text but the count at the end,
// no checks beyond the bounds the bytes need.
//
//   novra_jam_floor <base> <net>/<node>
//
// With --two-looks it is instead the floor of the job done by the rules a JAM run keeps (the
// rules NOVRA keeps): no lock for a run that changes nothing, so every message is decided first
// without the lock, and each change is decided again under the lock on what the message holds
// then; the memory a run needs stays within the index's size plus windows, so .jhr is never
// mapped whole: the walk reads it in pieces of 256 KiB, the writes go through mappings of 1 MiB
// windows, each dropped as the next is made. With --console as well it writes the console bytes
// such a run must write to its output: the progress text of every message (fourteen blanks,
// fifteen backspaces, "Reading ", the number, fifteen backspaces) and the report line of every
// change ("CRASHing #N to Z:NET/NODE.0", CR LF), 64 KiB at a time.
//
//   novra_jam_floor --two-looks [--console] <base> <net>/<node>
//
// --console alone gives the one look under the lock with those console bytes (each report line
// right after the message's progress text): what the texts cost a program that looks once.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBaseHeaderSize = 1024;
constexpr std::size_t kModCounter = 8;
constexpr std::size_t kHeaderSize = 76;
constexpr std::size_t kSubfieldLen = 8;
constexpr std::size_t kAttribute = 52;
constexpr std::size_t kMessageNumber = 48;
constexpr std::size_t kBaseMsgNum = 20;
constexpr std::size_t kIndexPiece = 1024 * 1024;  // a multiple of the 8-byte record
constexpr uint32_t kRead = 0x8;
constexpr uint32_t kSent = 0x10;
constexpr uint32_t kHold = 0x80;
constexpr uint32_t kCrash = 0x100;
constexpr uint32_t kDeleted = 0x80000000;

uint32_t word_at(const char* bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void put_word(char* out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

// Whether the DADDRESS among the subfields in [at, end) names the node itself: "Z:<net>/<node>".
bool to_node(const char* at, const char* end, const char* want, std::size_t want_size) {
  while (end - at >= 8) {
    const uint32_t id = word_at(at);
    const uint32_t length = word_at(at + 4);
    at += 8;
    if (length > static_cast<std::size_t>(end - at)) return false;
    if (id == 1) {
      const void* colon = std::memchr(at, ':', length);
      if (colon == nullptr) return false;
      const std::size_t rest =
          length - static_cast<std::size_t>(static_cast<const char*>(colon) - at) - 1;
      return rest == want_size &&
             std::memcmp(static_cast<const char*>(colon) + 1, want, want_size) == 0;
    }
    at += length;
  }
  return false;
}

// The DADDRESS among the subfields in [at, end), or an empty view when there is none.
std::string_view destination(const char* at, const char* end) {
  while (end - at >= 8) {
    const uint32_t id = word_at(at);
    const uint32_t length = word_at(at + 4);
    at += 8;
    if (length > static_cast<std::size_t>(end - at)) return {};
    if (id == 1) return {at, length};
    at += length;
  }
  return {};
}

// What a run must write to its console, kept and written 64 KiB at a time.
class ConsoleBytes {
 public:
  // A pipe of 1 MiB (the most an ordinary user may ask for), as NOVRA asks for one: its reader
  // is waited for at every 1 MiB, not at every 64 KiB.
  explicit ConsoleBytes(bool on) : on_(on) {
    kept_.reserve(2 * kBatch);
    if (on_) (void)fcntl(1, F_SETPIPE_SZ, 1024 * 1024);
  }
  ~ConsoleBytes() { flush(); }

  void progress(uint32_t number) {
    if (!on_) return;
    static constexpr std::string_view kLead =
        "              \b\b\b\b\b\b\b\b\b\b\b\b\b\b\bReading ";
    static constexpr std::string_view kBack = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
    kept_.append(kLead);
    append_number(number);
    kept_.append(kBack);
    if (kept_.size() >= kBatch) flush();
  }

  void report(uint32_t number, std::string_view address) {
    if (!on_) return;
    kept_.append("CRASHing #");
    append_number(number);
    kept_.append(" to ");
    kept_.append(address);
    if (address.find('.') == std::string_view::npos) kept_.append(".0");
    kept_.append("\r\n");
    if (kept_.size() >= kBatch) flush();
  }

  void flush() {
    for (std::size_t at = 0; at < kept_.size();) {
      const ssize_t put = write(1, kept_.data() + at, kept_.size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    kept_.clear();
  }

 private:
  static constexpr std::size_t kBatch = 64 * 1024;

  void append_number(uint32_t number) {
    char digits[10];
    char* at = digits + sizeof digits;
    do {
      *--at = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    kept_.append(at, static_cast<std::size_t>(digits + sizeof digits - at));
  }

  bool on_;
  std::string kept_;
};

// A window of a file mapped shared for writing, moved along as the offsets asked for grow.
class WriteWindow {
 public:
  WriteWindow(int fd, std::size_t file_size) : fd_(fd), file_size_(file_size) {}
  ~WriteWindow() { drop(); }

  // The bytes [offset, offset + size) in the mapping; null when they cannot be mapped.
  char* at(std::size_t offset, std::size_t size) {
    if (pages_ == nullptr || offset < start_ || offset + size > start_ + length_) {
      drop();
      start_ = offset - offset % 4096;
      length_ = std::min(file_size_ - start_, std::max(kWindow, offset + size - start_));
      void* const mapped =
          mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(start_));
      if (mapped == MAP_FAILED) return nullptr;
      pages_ = static_cast<char*>(mapped);
    }
    return pages_ + (offset - start_);
  }

 private:
  static constexpr std::size_t kWindow = 1024 * 1024;

  void drop() {
    if (pages_ != nullptr) munmap(pages_, length_);
    pages_ = nullptr;
  }

  int fd_;
  std::size_t file_size_;
  char* pages_ = nullptr;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
};

// A window of a file read with pread, as a walk from its front to its end reads it.
class ReadWindow {
 public:
  explicit ReadWindow(int fd) : fd_(fd), bytes_(kWindow) {}

  // The bytes [offset, offset + size), or null past the file's end.
  const char* at(std::size_t offset, std::size_t size) {
    if (offset < start_ || offset + size > start_ + held_) {
      if (size > bytes_.size()) bytes_.resize(size);
      const ssize_t got = pread(fd_, bytes_.data(), std::max(kWindow, size), static_cast<off_t>(offset));
      start_ = offset;
      held_ = got > 0 ? static_cast<std::size_t>(got) : 0;
      if (offset + size > start_ + held_) return nullptr;
    }
    return bytes_.data() + (offset - start_);
  }

 private:
  static constexpr std::size_t kWindow = 256 * 1024;

  int fd_;
  std::vector<char> bytes_;
  std::size_t start_ = 0;
  std::size_t held_ = 0;
};

// Whether the header at `header` (its subfields in the same bytes) is one to change now.
bool to_change(const char* header, std::size_t room, const char* want, std::size_t want_size,
               uint32_t* attribute) {
  const uint32_t subfields = word_at(header + kSubfieldLen);
  if (subfields > room - kHeaderSize) return false;
  *attribute = word_at(header + kAttribute);
  if ((*attribute & (kSent | kRead | kDeleted)) != 0) return false;
  return to_node(header + kHeaderSize, header + kHeaderSize + subfields, want, want_size);
}

// Each record of the index read in pieces of kIndexPiece: `visit(number, offset)` for every one
// that stands for a message (not a hole).
template <typename Visit>
void for_each_record(int jdx_fd, uint32_t base_number, Visit visit) {
  std::vector<char> piece(kIndexPiece);
  uint32_t number = base_number;
  for (off_t at = 0;;) {
    const ssize_t got = pread(jdx_fd, piece.data(), piece.size(), at);
    if (got <= 0) break;
    at += got;
    for (std::size_t i = 0; i + 8 <= static_cast<std::size_t>(got); i += 8, ++number) {
      const uint32_t offset = word_at(piece.data() + i + 4);
      if (offset != 0xFFFFFFFF) visit(number, offset);
    }
    if (static_cast<std::size_t>(got) < piece.size()) break;
  }
}

// The base's lock, byte 0 of .jhr, as every JAM program takes it (F_WRLCK) or lets it go
// (F_UNLCK), without waiting.
bool lock_base(int jhr_fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return fcntl(jhr_fd, F_SETLK, &lock) == 0;
}

struct Change {
  uint32_t number;
  uint32_t offset;
};

// The job by the rules of a run: the walk without the lock, then each change looked at again
// under it.
int two_looks(int jhr_fd, int jdx_fd, std::size_t jhr_size, const char* want,
              std::size_t want_size, bool console) {
  ConsoleBytes out(console);
  char base_header[kBaseHeaderSize];
  if (pread(jhr_fd, base_header, sizeof base_header, 0) != static_cast<ssize_t>(sizeof base_header)) {
    return 2;
  }
  const uint32_t base_number = word_at(base_header + kBaseMsgNum);
  std::vector<Change> changes;
  {
    ReadWindow headers(jhr_fd);
    for_each_record(jdx_fd, base_number, [&](uint32_t number, uint32_t offset) {
      out.progress(number);
      if (offset < kBaseHeaderSize || offset > jhr_size - kHeaderSize) return;
      const char* fixed = headers.at(offset, kHeaderSize);
      if (fixed == nullptr) return;
      const uint32_t subfields = word_at(fixed + kSubfieldLen);
      if (subfields > jhr_size - offset - kHeaderSize) return;
      const char* const header = headers.at(offset, kHeaderSize + subfields);
      if (header == nullptr) return;
      uint32_t attribute = 0;
      if (to_change(header, jhr_size - offset, want, want_size, &attribute)) {
        changes.push_back({number, offset});
      }
    });
  }
  if (changes.empty()) {
    std::printf("0\n");
    return 0;
  }
  out.flush();
  if (!lock_base(jhr_fd, F_WRLCK)) {
    std::perror("lock");
    return 2;
  }
  struct stat st {};
  fstat(jhr_fd, &st);
  const auto size_now = static_cast<std::size_t>(st.st_size);
  unsigned changed = 0;
  {
    WriteWindow pages(jhr_fd, size_now);
    for (const Change& c : changes) {
      if (c.offset > size_now - kHeaderSize) continue;
      char* const fixed = pages.at(c.offset, kHeaderSize);
      if (fixed == nullptr) continue;
      const uint32_t subfields = word_at(fixed + kSubfieldLen);
      if (subfields > size_now - c.offset - kHeaderSize) continue;
      char* const header = pages.at(c.offset, kHeaderSize + subfields);
      uint32_t attribute = 0;
      if (header == nullptr || word_at(header + kMessageNumber) != c.number ||
          !to_change(header, size_now - c.offset, want, want_size, &attribute)) {
        continue;
      }
      put_word(header + kAttribute, (attribute | kCrash) & ~kHold);
      out.report(c.number, destination(header + kHeaderSize, header + kHeaderSize + subfields));
      ++changed;
    }
    char* const counter = pages.at(kModCounter, 4);
    if (counter != nullptr) put_word(counter, word_at(counter) + 1);
  }
  (void)lock_base(jhr_fd, F_UNLCK);
  out.flush();
  if (!console) std::printf("%u\n", changed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool by_the_rules = false;
  bool console = false;
  for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
    if (std::strcmp(argv[1], "--two-looks") == 0) {
      by_the_rules = true;
    } else if (std::strcmp(argv[1], "--console") == 0) {
      console = true;
    } else {
      argc = 0;
      break;
    }
  }
  unsigned net = 0;
  unsigned node = 0;
  if (argc != 3 || std::sscanf(argv[2], "%u/%u", &net, &node) != 2) {
    std::fprintf(stderr, "usage: novra_jam_floor [--two-looks] [--console] <base> <net>/<node>\n");
    return 2;
  }
  const std::string base = argv[1];
  const int jhr_fd = open((base + ".jhr").c_str(), O_RDWR | O_CLOEXEC);
  const int jdx_fd = open((base + ".jdx").c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (jhr_fd < 0 || jdx_fd < 0 || fstat(jhr_fd, &st) != 0 ||
      static_cast<std::size_t>(st.st_size) < kBaseHeaderSize) {
    std::perror(argv[1]);
    return 2;
  }
  const auto jhr_size = static_cast<std::size_t>(st.st_size);
  char want[24];
  const int want_size = std::snprintf(want, sizeof want, "%u/%u", net, node);
  if (by_the_rules) {
    return two_looks(jhr_fd, jdx_fd, jhr_size, want, static_cast<std::size_t>(want_size), console);
  }
  void* const mapped = mmap(nullptr, jhr_size, PROT_READ | PROT_WRITE, MAP_SHARED, jhr_fd, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  char* const jhr = static_cast<char*>(mapped);

  if (!lock_base(jhr_fd, F_WRLCK)) {
    std::perror("lock");
    return 2;
  }
  ConsoleBytes out(console);
  unsigned changed = 0;
  for_each_record(jdx_fd, word_at(jhr + kBaseMsgNum), [&](uint32_t number, uint32_t offset) {
    out.progress(number);
    if (offset < kBaseHeaderSize || offset > jhr_size - kHeaderSize) return;
    const char* const header = jhr + offset;
    const uint32_t subfields = word_at(header + kSubfieldLen);
    if (subfields > jhr_size - offset - kHeaderSize) return;
    const uint32_t attribute = word_at(header + kAttribute);
    if ((attribute & (kSent | kRead | kDeleted)) != 0) return;
    if (!to_node(header + kHeaderSize, header + kHeaderSize + subfields, want,
                 static_cast<std::size_t>(want_size))) {
      return;
    }
    put_word(jhr + offset + kAttribute, (attribute | kCrash) & ~kHold);
    out.report(number, destination(header + kHeaderSize, header + kHeaderSize + subfields));
    ++changed;
  });
  if (changed != 0) put_word(jhr + kModCounter, word_at(jhr + kModCounter) + 1);
  munmap(mapped, jhr_size);
  (void)lock_base(jhr_fd, F_UNLCK);
  close(jdx_fd);
  close(jhr_fd);
  out.flush();
  if (!console) std::printf("%u\n", changed);
  return 0;
}
