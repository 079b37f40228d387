// The floor of a listing of stored netmail: the bytes a listing must read, read as cheaply as
// they can be, and the messages counted per destination; nothing else.
//
//   novra_list_floor folder <folder> <zone>   the folder listed; each *.MSG opened relative to
//                                             it (no link followed, nothing that blocks), its
//                                             status for its size, its first 1,024 bytes read;
//                                             an unsent one counted for its destination (INTL's
//                                             zone or <zone>, net, node, TOPT's point); the
//                                             status of each plain name a file attach names
//   novra_list_floor jam <base>               the base header read, .jdx read in 1 MiB pieces,
//                                             .jhr mapped and each header a record points to
//                                             looked at there: an unsent one (not SENT, READ or
//                                             DELETED) counted for its DADDRESS, the status of
//                                             each plain name a file attach's subject names;
//                                             the base header read again
//
// Prints one line per destination: the address, the messages and their bytes, tab-separated,
// in no particular order. No checks beyond the bounds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

struct Count {
  long long messages = 0;
  long long bytes = 0;
};

uint32_t word(const unsigned char* p, int size) {
  uint32_t w = 0;
  for (int i = 0; i < size; ++i) w |= static_cast<uint32_t>(p[i]) << (8 * i);
  return w;
}

// The bytes of the plain names (no folder part) among the blank-separated names.
long long attached(int folder, std::string_view names) {
  long long bytes = 0;
  std::size_t at = 0;
  while (at < names.size()) {
    const std::size_t start = names.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = names.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = names.size();
    const std::string name(names.substr(start, end - start));
    if (name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos) {
      struct stat st {};
      if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        bytes += st.st_size;
      }
    }
    at = end;
  }
  return bytes;
}

void print(const std::unordered_map<std::string, Count>& counts, long long files) {
  std::string out;
  for (const auto& [address, c] : counts) {
    out += address + "\t" + std::to_string(c.messages) + "\t" + std::to_string(c.bytes) + "\n";
  }
  out += "#file-bytes\t" + std::to_string(files) + "\n";
  (void)!write(1, out.data(), out.size());
}

int folder_floor(const char* path, const char* zone) {
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = folder < 0 ? nullptr : fdopendir(dup(folder));
  if (d == nullptr) return 1;
  std::unordered_map<std::string, Count> counts;
  long long files = 0;
  char buffer[1024];
  std::string key;
  while (const dirent* e = readdir(d)) {
    const std::size_t n = std::strlen(e->d_name);
    if (n < 5 || strcasecmp(e->d_name + n - 4, ".MSG") != 0 || e->d_name[0] < '1' ||
        e->d_name[0] > '9') {
      continue;
    }
    const int fd = openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    const ssize_t got = fstat(fd, &st) == 0 ? pread(fd, buffer, sizeof buffer, 0) : -1;
    close(fd);
    if (got < 190) continue;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer);
    const uint32_t attr = word(b + 186, 2);
    if ((attr & 0x0C) != 0) continue;  // Sent, Recd
    const std::string_view text(buffer, static_cast<std::size_t>(got));
    std::string_view to_zone = zone;
    std::string point = "0";
    if (const std::size_t intl = text.find("\x01INTL "); intl != std::string_view::npos) {
      const std::size_t colon = text.find(':', intl);
      if (colon != std::string_view::npos) to_zone = text.substr(intl + 6, colon - intl - 6);
    }
    if (const std::size_t topt = text.find("\x01TOPT "); topt != std::string_view::npos) {
      const std::size_t cr = text.find('\r', topt);
      if (cr != std::string_view::npos) point = std::string(text.substr(topt + 6, cr - topt - 6));
    }
    key.assign(to_zone).append(":").append(std::to_string(static_cast<int16_t>(word(b + 174, 2))));
    key.append("/").append(std::to_string(static_cast<int16_t>(word(b + 166, 2))));
    key.append(".").append(point);
    Count& c = counts[key];
    ++c.messages;
    c.bytes += st.st_size;
    if ((attr & 0x10) != 0) {
      const std::string_view subject(buffer + 72, strnlen(buffer + 72, 72));
      files += attached(folder, subject);
    }
  }
  closedir(d);
  print(counts, files);
  close(folder);
  return 0;
}

int jam_floor(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  const std::string folder_path = slash == std::string::npos ? "." : base.substr(0, slash);
  const int folder = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int jhr = open((base + ".jhr").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int jdx = open((base + ".jdx").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat hs {}, xs {};
  if (folder < 0 || jhr < 0 || jdx < 0 || fstat(jhr, &hs) != 0 || fstat(jdx, &xs) != 0) return 1;
  unsigned char base_header[1024];
  if (pread(jhr, base_header, sizeof base_header, 0) != 1024) return 1;
  const uint32_t base_msg_num = word(base_header + 20, 4);
  (void)base_msg_num;
  const auto size = static_cast<std::size_t>(hs.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, jhr, 0);
  if (mapped == MAP_FAILED) return 1;
  const auto* h = static_cast<const unsigned char*>(mapped);
  std::unordered_map<std::string, Count> counts;
  long long files = 0;
  std::string key;
  static unsigned char index[1 << 20];
  for (off_t at = 0; at < xs.st_size;) {
    const ssize_t got = pread(jdx, index, sizeof index, at);
    if (got <= 0) break;
    at += got;
    for (ssize_t r = 0; r + 8 <= got; r += 8) {
      const uint32_t offset = word(index + r + 4, 4);
      if (offset == 0xFFFFFFFF || offset < 1024 || offset + 76 > size) continue;
      const unsigned char* m = h + offset;
      const uint32_t attr = word(m + 52, 4);
      if ((attr & 0x80000018) != 0) continue;  // DELETED, SENT, READ
      const uint32_t subfield_len = word(m + 8, 4);
      if (subfield_len > size - offset - 76) continue;
      std::string_view dest;
      std::string_view subject;
      for (uint32_t s = 0; s + 8 <= subfield_len;) {
        const unsigned char* f = m + 76 + s;
        const uint32_t id = word(f, 4);
        const uint32_t len = word(f + 4, 4);
        if (len > subfield_len - s - 8) break;
        const std::string_view data(reinterpret_cast<const char*>(f + 8), len);
        if (id == 1) dest = data;
        if (id == 6) subject = data;
        s += 8 + len;
      }
      key.assign(dest);
      if (dest.find('.') == std::string_view::npos) key.append(".0");
      Count& c = counts[key];
      ++c.messages;
      c.bytes += 76 + subfield_len + word(m + 64, 4);
      if ((attr & 0x2000) != 0) files += attached(folder, subject);
    }
  }
  munmap(mapped, size);
  if (pread(jhr, base_header, sizeof base_header, 0) != 1024) return 1;
  print(counts, files);
  close(jhr);
  close(jdx);
  close(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "folder") == 0) return folder_floor(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "jam") == 0) return jam_floor(argv[2]);
  std::fprintf(stderr, "usage: novra_list_floor folder <folder> <zone> | jam <base>\n");
  return 2;
}
