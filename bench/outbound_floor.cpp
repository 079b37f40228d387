// The floor of an outbound run: the system calls that listing an outbound, or crashing what it
// holds kill-safely, cannot do without, and nothing else.
//
//   novra_outbound_floor list <folder>    the folder, its FOLDER.ZZZ siblings and point folders
//                                         listed; every packet's own status; every flow file
//                                         read whole and each file it lists looked up; one line
//                                         per address
//   novra_outbound_floor crash <folder>   the same folders listed; per address with normal or
//                                         hold packets or flow files (no merges: the bench's
//                                         outbound has none): each source looked at (a
//                                         packet's own status, a flow file read), the busy flag
//                                         made from a complete private file (create, write,
//                                         link, unlink) and its status, then for each file the
//                                         step written into the flag and one rename that never
//                                         replaces, the flag's status and its removal
//
// No console text but the count at the end; no checks beyond what the calls need.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Unit {
  std::string folder;  // ending in "/"
  std::vector<std::string> names;
};

std::vector<std::string> list(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(d);
  return names;
}

bool ends_with(const std::string& s, const char* end) {
  const std::size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// The units by folder and address part of the name (the first 8 characters).
void collect(const std::string& folder, std::map<std::string, Unit>& units) {
  for (const std::string& name : list(folder)) {
    if (name.size() != 12 || name[8] != '.') continue;
    if (ends_with(name, ".pnt")) {
      collect(folder + name + "/", units);
      continue;
    }
    Unit& unit = units[folder + name.substr(0, 8)];
    unit.folder = folder;
    unit.names.push_back(name);
  }
}

std::string read_whole(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return bytes;
  if (fstat(fd, &st) == 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "crash") != 0)) {
    std::fprintf(stderr, "usage: novra_outbound_floor list|crash <folder>\n");
    return 2;
  }
  const bool crash = std::strcmp(argv[1], "crash") == 0;
  const std::string folder = argv[2];
  std::map<std::string, Unit> units;
  collect(folder + "/", units);
  const std::size_t slash = folder.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : folder.substr(0, slash);
  const std::string base = slash == std::string::npos ? folder : folder.substr(slash + 1);
  for (const std::string& name : list(parent)) {
    if (name.size() == base.size() + 4 && name.compare(0, base.size(), base) == 0 &&
        name[base.size()] == '.') {
      collect((slash == std::string::npos ? "" : parent + "/") + name + "/", units);
    }
  }
  std::string out;
  unsigned changed = 0;
  const std::string pid = std::to_string(getpid());
  for (const auto& [key, unit] : units) {
    if (!crash) {
      long long bytes = 0;
      for (const std::string& name : unit.names) {
        const std::string path = unit.folder + name;
        struct stat st {};
        if (ends_with(name, "lo")) {
          const std::string lines = read_whole(path);
          for (std::size_t at = 0; at < lines.size();) {
            std::size_t end = lines.find('\n', at);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(at, end - at);
            if (!line.empty() && stat(line.c_str() + (line[0] == '^' ? 1 : 0), &st) == 0) {
              bytes += st.st_size;
            }
            at = end + 1;
          }
        } else if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
          bytes += st.st_size;
        }
      }
      out += key + " " + std::to_string(bytes) + "\n";
      continue;
    }
    // What moves: normal and hold packets and flow files.
    std::vector<std::pair<std::string, std::string>> moves;
    for (const std::string& name : unit.names) {
      const std::string ext = name.substr(9);
      std::string to;
      if (ext == "out" || ext == "hut") to = name.substr(0, 9) + "cut";
      if (ext == "flo" || ext == "hlo") to = name.substr(0, 9) + "clo";
      if (to.empty()) continue;
      const std::string path = unit.folder + name;
      if (ext[1] == 'l') {
        (void)read_whole(path);
      } else {
        struct stat st {};
        if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      }
      moves.emplace_back(name, to);
    }
    if (moves.empty()) continue;
    const std::string temp = unit.folder + "novra-" + pid + ".tmp";
    const std::string flag = unit.folder + unit.names.front().substr(0, 8) + ".bsy";
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    std::string text = pid + "\nnovra\n";
    text.resize(256, ' ');
    (void)!pwrite(fd, text.data(), text.size(), 0);
    const bool taken = link(temp.c_str(), flag.c_str()) == 0;
    unlink(temp.c_str());
    struct stat mine {};
    fstat(fd, &mine);
    if (taken) {
      for (const auto& [from, to] : moves) {
        text = pid + "\nnovra move " + from + " " + to + "\n";
        text.resize(256, ' ');
        (void)!pwrite(fd, text.data(), text.size(), 0);
        syscall(SYS_renameat2, AT_FDCWD, (unit.folder + from).c_str(), AT_FDCWD,
                (unit.folder + to).c_str(), 1u);
      }
      struct stat named {};
      if (fstatat(AT_FDCWD, flag.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_ino == mine.st_ino) {
        unlink(flag.c_str());
      }
      ++changed;
    }
    close(fd);
  }
  if (!out.empty()) (void)!write(1, out.data(), out.size());
  std::printf("%u\n", changed);
  return 0;
}
