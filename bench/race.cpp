// A racing writer against a real run: how often a message is still changed wrongly when another
// program readdresses a header while NOVRA swaps its attribute word. Nothing here is a test; the
// counts are for docs/reliability.md.
//
//   novra_race <novra> <folder> [--runs N] [--messages M] [--mode whole|split]
//
// Each run writes M messages (1.MSG ...) to 250/10, unsent, into <folder>/NETMAIL, starts a
// racer process and then NOVRA on them ("--no-pause --plain --exit-status --netmail
// <folder>/NETMAIL 250/10 /C", its report lines to <folder>/out.txt). The racer watches the
// folder (inotify): the second read of a message is NOVRA's look again right before its swap.
// A moment after it (a spin of 0 to 4 microseconds, a different one each time, so that the
// rewrites fall all over the microseconds up to the swap and after it) the racer readdresses
// that message once, to 250/99, its attribute word written as the message had it. After the run
// a message that holds Crash while its header names 250/99 is counted as changed wrongly, and a
// report line of a message that does not hold Crash as a change the racer's later write undid
// (its write stands, by design).
//
// --mode whole: the rewrite is one pwrite of the 190 header bytes (the kernel copies them in
// order: the destination fields before the word), as an editor that writes the header back. A
// Crash that survives it was stored after the racer's word, so after its destination too: a
// message crashed wrongly.
// --mode split: the word first, then the destination fields, two pwrites a few microseconds
// apart, as a program that writes the fields it changes one by one. Here Crash with 250/99 is
// also what a readdress after NOVRA's whole turn leaves (the racer's word went in before NOVRA
// looked, its destination after the swap): the count says how often NOVRA's turn falls between
// the two writes of one change, which no look at the page can see.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 190;
constexpr std::size_t kDestNode = 166;
constexpr std::size_t kAttr = 186;
constexpr unsigned kCrash = 0x0002;
constexpr unsigned kLocal = 0x0100;

void put16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

std::string message(unsigned dest_node) {
  std::string bytes(kHeaderSize, '\0');
  std::memcpy(bytes.data(), "Sysop", 5);
  std::memcpy(bytes.data() + 36, "Node ten", 8);
  std::memcpy(bytes.data() + 72, "Racing", 6);
  std::memcpy(bytes.data() + 144, "01 Jan 27  00:00:00", 19);
  put16(bytes, kDestNode, dest_node);
  put16(bytes, 168, 1);    // orig node
  put16(bytes, 172, 250);  // orig net
  put16(bytes, 174, 250);  // dest net
  put16(bytes, kAttr, kLocal);
  bytes.append("\x01MSGID: 2:250/1 12345678\rHello\r");
  bytes.append(400, 't');
  bytes.push_back('\0');
  return bytes;
}

unsigned word_at(int fd, off_t at) {
  unsigned char w[2] = {0, 0};
  if (::pread(fd, w, 2, at) != 2) return 0;
  return w[0] | (w[1] << 8);
}

bool crashed(int fd) { return (word_at(fd, kAttr) & kCrash) != 0; }

// A write of the racer: one that fails (the file is the racer's own) ends the measurement.
void write_at(int fd, const void* bytes, std::size_t size, off_t at) {
  if (::pwrite(fd, bytes, size, at) != static_cast<ssize_t>(size)) std::_Exit(3);
}

// A spin of about `steps` short steps, for the racer's delays below a system call's length.
void spin(unsigned steps) {
  for (unsigned i = 0; i < steps; ++i) asm volatile("" ::: "memory");
}

// The racer: each message readdressed once, a moment after NOVRA's second read of it. `ready`
// is written once the watch is on.
[[noreturn]] void race(const std::string& folder, const std::vector<int>& fds, bool split,
                       int ready) {
  // It polls without a pause: it must not outlive a measurement that was stopped.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) std::_Exit(4);
  const int watch = ::inotify_init1(IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_ACCESS) < 0) std::_Exit(4);
  if (::write(ready, "y", 1) != 1) std::_Exit(4);
  const std::string to_99 = message(99).substr(0, kHeaderSize);
  const unsigned char word[2] = {kLocal & 0xFF, kLocal >> 8};
  std::vector<int> reads(fds.size(), 0);
  unsigned seed = static_cast<unsigned>(::getpid());
  alignas(inotify_event) char events[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(watch, events, sizeof events);
    if (got <= 0) continue;  // nothing yet: poll again at once
    for (ssize_t at = 0; at < got;) {
      const auto* const event = reinterpret_cast<const inotify_event*>(events + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const long number = event->len > 0 ? std::atol(event->name) : 0;
      if (number < 1 || static_cast<std::size_t>(number) > fds.size()) continue;
      const auto k = static_cast<std::size_t>(number - 1);
      if (++reads[k] != 2) continue;
      seed = seed * 1103515245u + 12345u;
      spin((seed >> 8) % 4000);
      const int fd = fds[k];
      if (split) {
        write_at(fd, word, 2, kAttr);
        write_at(fd, to_99.data() + kDestNode, 2, kDestNode);
      } else {
        write_at(fd, to_99.data(), kHeaderSize, 0);
      }
    }
  }
}

struct RunCount {
  int wrong = 0;     // Crash in a message that names 250/99
  int undone = 0;    // a report line, and no Crash in the message
  int crashed = 0;   // Crash in a message that names 250/10
};

// The numbers of the report lines NOVRA printed ("CRASHing #17 to 250/10.0").
std::map<int, bool> reported(const std::string& path) {
  std::ifstream in(path);
  std::map<int, bool> numbers;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("CRASHing #", 0) == 0) numbers[std::atoi(line.c_str() + 10)] = true;
  }
  return numbers;
}

RunCount one_run(const std::string& novra, const std::string& root, int messages, bool split) {
  const std::string folder = root + "/NETMAIL";
  ::mkdir(folder.c_str(), 0755);
  std::vector<int> fds;
  const std::string bytes = message(10);
  for (int n = 1; n <= messages; ++n) {
    const std::string path = folder + "/" + std::to_string(n) + ".MSG";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror(path.c_str());
      std::exit(2);
    }
    fds.push_back(fd);
  }
  int ready[2];
  if (::pipe(ready) != 0) std::exit(2);
  const pid_t racer = ::fork();
  if (racer == 0) race(folder, fds, split, ready[1]);
  char ok = 0;
  if (::read(ready[0], &ok, 1) != 1) {
    std::fprintf(stderr, "novra_race: the racer could not watch %s\n", folder.c_str());
    std::exit(2);
  }
  ::close(ready[0]);
  ::close(ready[1]);
  const std::string out = root + "/out.txt";
  const pid_t run = ::fork();
  if (run == 0) {
    const int lines = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(lines, 1);
    ::dup2(null, 2);
    ::execl(novra.c_str(), novra.c_str(), "--no-pause", "--plain", "--exit-status", "--netmail",
            folder.c_str(), "250/10", "/C", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(run, &status, 0);
  ::kill(racer, SIGKILL);
  ::waitpid(racer, nullptr, 0);
  // 0: done; 1: messages passed over (the racer's rewrites: "kept changing").
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "novra_race: the run of %s failed\n", novra.c_str());
    std::exit(2);
  }
  const std::map<int, bool> lines = reported(out);
  RunCount count;
  for (int n = 1; n <= messages; ++n) {
    const int fd = fds[static_cast<std::size_t>(n - 1)];
    const bool crash = crashed(fd);
    if (crash) ++(word_at(fd, kDestNode) == 99 ? count.wrong : count.crashed);
    if (!crash && lines.count(n) != 0) ++count.undone;
    ::close(fd);
    ::unlink((folder + "/" + std::to_string(n) + ".MSG").c_str());
  }
  ::rmdir(folder.c_str());
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: novra_race NOVRA FOLDER [--runs N] [--messages M] [--mode whole|split]\n");
    return 2;
  }
  const std::string novra = argv[1];
  const std::string root = argv[2];
  int runs = 100;
  int messages = 3000;
  bool split = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::atoi(argv[i + 1]);
    if (option == "--messages") messages = std::atoi(argv[i + 1]);
    if (option == "--mode") split = std::strcmp(argv[i + 1], "split") == 0;
  }
  int wrong = 0;
  int runs_wrong = 0;
  long undone = 0;
  long crashed = 0;
  for (int r = 0; r < runs; ++r) {
    const RunCount count = one_run(novra, root, messages, split);
    wrong += count.wrong;
    runs_wrong += count.wrong > 0;
    undone += count.undone;
    crashed += count.crashed;
  }
  std::printf("%s writer, %d runs of %d messages: %d messages changed wrongly in %d runs; %ld "
              "reported changes undone by the racer's later write; %ld crashed as decided "
              "(before the racer's write)\n",
              split ? "split" : "whole", runs, messages, wrong, runs_wrong, undone, crashed);
  return 0;
}
