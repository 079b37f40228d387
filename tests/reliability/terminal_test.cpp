// The same random whole runs of the real program, once with standard output on a terminal (a
// pseudo-terminal in raw mode) and once on a pipe, with the pauses on: the bytes must be the
// same, whatever the names hold. A terminal gets each text at once and a pipe gets them kept and
// written out in fewer writes; the DOS console rules (0xFF as a blank, the plain line) must not
// depend on which.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reliability/random_case.h"
#include "reliability/spawn.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

constexpr int kRuns = 100;

struct Ended {
  std::string out;
  std::string err;
  int status = -1;
};

// Puts the in-memory folders and files into a real folder, read-only ones without their owner
// write bit.
void copy_folder(MemoryFileSystem& files, const std::string& from, const TempDir& to,
                 const std::set<std::string>& read_only) {
  const Result<int> folder = files.open_folder(from.empty() ? "." : from);
  ASSERT_TRUE(folder.ok());
  for (auto entry = files.read_folder(*folder); entry.ok() && *entry;
       entry = files.read_folder(*folder)) {
    const std::string path = from.empty() ? (*entry)->name : from + "/" + (*entry)->name;
    if ((*entry)->kind == EntryKind::kFolder) {
      to.make_folder(path);
      copy_folder(files, path, to, read_only);
      continue;
    }
    to.write(path, files.file(path));
    if (read_only.count(path) != 0) to.set_owner_writable(path, false);
  }
  files.close_folder(*folder);
}

// Reads what comes on `fd` until the child `pid` has ended and nothing more comes; a pseudo-
// terminal's master gives EIO once the last slave is closed.
Ended collect(int pid, int fd, const std::string& err_path) {
  Ended e;
  char chunk[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    e.out.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  e.status = wait_for(pid);
  FILE* err = fopen(err_path.c_str(), "rb");
  if (err != nullptr) {
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, err)) > 0;) e.err.append(chunk, n);
    fclose(err);
  }
  return e;
}

// One run of the case in a fresh copy of its folder; standard output on a terminal or a pipe.
Ended run_case(MemoryFileSystem& files, const RunCase& rc, const std::vector<std::string>& args,
               bool terminal) {
  TempDir dir;
  copy_folder(files, "", dir, rc.read_only);
  const std::string err_path = dir.path() + "/../" + "novra-terminal-err-" + std::to_string(getpid());
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int reader = -1;
  int writer = -1;
  if (terminal) {
    reader = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (reader < 0 || grantpt(reader) != 0 || unlockpt(reader) != 0) return {};
    writer = open(ptsname(reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    tcgetattr(writer, &raw);
    cfmakeraw(&raw);  // no CR added before a line feed, nothing taken as a control
    tcsetattr(writer, TCSANOW, &raw);
  } else {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    reader = ends[0];
    writer = ends[1];
  }
  const int pid = spawn(NOVRA_INSTANT_BIN, args, dir.path(), {in}, {writer}, {err});
  close(writer);
  close(in);
  close(err);
  Ended e = collect(pid, reader, err_path);
  unlink(err_path.c_str());
  return e;
}

// Names with any byte a Linux name can hold, in the 8.3 form the search finds.
void add_odd_names(Choices& c, MemoryFileSystem& files, const RunCase& rc) {
  const std::string folder = rc.scanned_folder.value_or("");
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (uint32_t n = 1 + c.below(3); n > 0; --n) {
    std::string name = std::to_string(1 + c.below(300));
    for (uint32_t k = c.below(4); k > 0; --k) {
      const char b = static_cast<char>(1 + c.below(255));
      if (b != '/') name += b;
    }
    name = name.substr(0, 8) + ".MSG";
    if (files.exists(prefix + name)) continue;
    std::string message(190, '\0');
    message[166] = 10;   // to 250/10
    message[174] = static_cast<char>(250);
    message += "Hello\r";
    files.add_file(prefix + name, message);
  }
}

TEST(TerminalAndPipe, RandomRunsGiveTheSameBytes) {
  if (access("/dev/ptmx", R_OK | W_OK) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  int compared = 0;
  for (uint64_t seed = 1; seed <= kRuns; ++seed) {
    SeededChoices c(seed * 7919);
    MemoryFileSystem files;
    const RunCase rc = make_random_case(c, files);
    add_odd_names(c, files, rc);
    // Every option that changes what is written, never --no-pause.
    std::vector<std::string> args;
    for (const char* option : {"--dry-run", "--quiet", "--plain", "--exit-status", "--zone=2"}) {
      if (c.percent(20)) args.emplace_back(option);
    }
    args.emplace_back("--");
    args.insert(args.end(), rc.args.begin(), rc.args.end());
    SCOPED_TRACE("seed " + std::to_string(seed * 7919) + "\n" + rc.description);
    const Ended terminal = run_case(files, rc, args, true);
    const Ended pipe = run_case(files, rc, args, false);
    ASSERT_TRUE(WIFEXITED(terminal.status));
    EXPECT_EQ(terminal.out, pipe.out);
    EXPECT_EQ(terminal.err, pipe.err);
    EXPECT_EQ(terminal.status, pipe.status);
    ++compared;
  }
  EXPECT_EQ(compared, kRuns);
}

}  // namespace
}  // namespace novra
