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
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBaseHeaderSize = 1024;
constexpr std::size_t kModCounter = 8;
constexpr std::size_t kHeaderSize = 76;
constexpr std::size_t kSubfieldLen = 8;
constexpr std::size_t kAttribute = 52;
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

}  // namespace

int main(int argc, char** argv) {
  unsigned net = 0;
  unsigned node = 0;
  if (argc != 3 || std::sscanf(argv[2], "%u/%u", &net, &node) != 2) {
    std::fprintf(stderr, "usage: novra_jam_floor <base> <net>/<node>\n");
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
  void* const mapped = mmap(nullptr, jhr_size, PROT_READ | PROT_WRITE, MAP_SHARED, jhr_fd, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  char* const jhr = static_cast<char*>(mapped);
  char want[24];
  const int want_size = std::snprintf(want, sizeof want, "%u/%u", net, node);

  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (fcntl(jhr_fd, F_SETLK, &lock) != 0) {
    std::perror("lock");
    return 2;
  }
  unsigned changed = 0;
  std::vector<char> piece(kIndexPiece);
  for (off_t at = 0;;) {
    const ssize_t got = pread(jdx_fd, piece.data(), piece.size(), at);
    if (got <= 0) break;
    at += got;
    for (std::size_t i = 0; i + 8 <= static_cast<std::size_t>(got); i += 8) {
      const uint32_t offset = word_at(piece.data() + i + 4);
      if (offset < kBaseHeaderSize || offset > jhr_size - kHeaderSize) continue;
      const char* const header = jhr + offset;
      const uint32_t subfields = word_at(header + kSubfieldLen);
      if (subfields > jhr_size - offset - kHeaderSize) continue;
      const uint32_t attribute = word_at(header + kAttribute);
      if ((attribute & (kSent | kRead | kDeleted)) != 0) continue;
      if (!to_node(header + kHeaderSize, header + kHeaderSize + subfields, want,
                   static_cast<std::size_t>(want_size)))
        continue;
      put_word(jhr + offset + kAttribute, (attribute | kCrash) & ~kHold);
      ++changed;
    }
    if (static_cast<std::size_t>(got) < piece.size()) break;
  }
  if (changed != 0) put_word(jhr + kModCounter, word_at(jhr + kModCounter) + 1);
  munmap(mapped, jhr_size);
  lock.l_type = F_UNLCK;
  fcntl(jhr_fd, F_SETLK, &lock);
  close(jdx_fd);
  close(jhr_fd);
  std::printf("%u\n", changed);
  return 0;
}
