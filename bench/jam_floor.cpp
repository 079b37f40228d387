// The floor of a JAM run: the least a program must do to give a JAM base the result of
// "NOVRA --jam BASE <net>/<node> /C", and nothing else. It reads BASE.jdx and BASE.jhr once each,
// whole; walks the index; takes a message whose DADDRESS is ZONE:<net>/<node> (no point) and
// that is neither SENT, READ nor DELETED; and for those, under the base's lock (a write lock on
// byte 0 of .jhr, taken once with F_SETLK and dropped at the end), writes the four Attribute
// bytes with CRASH set and HOLD cleared, then ModCounter plus one. No console text but the count
// at the end, no checks beyond the bounds the bytes need.
//
//   novra_jam_floor <base> <net>/<node>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBaseHeaderSize = 1024;
constexpr std::size_t kModCounter = 8;
constexpr std::size_t kHeaderSize = 76;
constexpr std::size_t kSubfieldLen = 8;
constexpr std::size_t kAttribute = 52;
constexpr uint32_t kRead = 0x8;
constexpr uint32_t kSent = 0x10;
constexpr uint32_t kHold = 0x80;
constexpr uint32_t kCrash = 0x100;
constexpr uint32_t kDeleted = 0x80000000;

uint32_t word_at(const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void put_word(char* out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

bool read_whole(const std::string& path, int flags, std::string& bytes, int& fd) {
  fd = open(path.c_str(), flags | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether the DADDRESS among the subfields names the node itself: "Z:<net>/<node>".
bool to_node(const std::string& jhr, std::size_t at, std::size_t end, const char* want,
             std::size_t want_size) {
  while (at + 8 <= end) {
    const uint32_t id = word_at(jhr, at);
    const uint32_t length = word_at(jhr, at + 4);
    at += 8;
    if (length > end - at) return false;
    if (id == 1) {
      const char* text = jhr.data() + at;
      const void* colon = std::memchr(text, ':', length);
      if (colon == nullptr) return false;
      const std::size_t rest =
          length - static_cast<std::size_t>(static_cast<const char*>(colon) - text) - 1;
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
  std::string jdx;
  std::string jhr;
  int jdx_fd = -1;
  int jhr_fd = -1;
  if (!read_whole(base + ".jdx", O_RDONLY, jdx, jdx_fd) ||
      !read_whole(base + ".jhr", O_RDWR, jhr, jhr_fd) || jhr.size() < kBaseHeaderSize) {
    std::perror(argv[1]);
    return 2;
  }
  close(jdx_fd);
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
  for (std::size_t i = 0; i + 8 <= jdx.size(); i += 8) {
    const uint32_t offset = word_at(jdx, i + 4);
    if (offset < kBaseHeaderSize || offset > jhr.size() - kHeaderSize) continue;
    const uint32_t subfields = word_at(jhr, offset + kSubfieldLen);
    if (subfields > jhr.size() - offset - kHeaderSize) continue;
    const uint32_t attribute = word_at(jhr, offset + kAttribute);
    if ((attribute & (kSent | kRead | kDeleted)) != 0) continue;
    if (!to_node(jhr, offset + kHeaderSize, offset + kHeaderSize + subfields, want,
                 static_cast<std::size_t>(want_size)))
      continue;
    char bytes[4];
    put_word(bytes, (attribute | kCrash) & ~kHold);
    if (pwrite(jhr_fd, bytes, 4, offset + kAttribute) == 4) ++changed;
  }
  if (changed != 0) {
    char counter[4];
    put_word(counter, word_at(jhr, kModCounter) + 1);
    if (pwrite(jhr_fd, counter, 4, kModCounter) != 4) std::perror("ModCounter");
  }
  lock.l_type = F_UNLCK;
  fcntl(jhr_fd, F_SETLK, &lock);
  close(jhr_fd);
  std::printf("%u\n", changed);
  return 0;
}
