// Whole runs on an outbound in memory that the input lays out: which of a few nodes and points
// have which packets and flow files (any flavour, any case), whether a packet is whole, cut or
// damaged, busy flags of other programs and of dead NOVRA runs; then a command line, and a kill
// -9 at a change the input chooses, and a run after it. Whatever the layout: no crash, no hang,
// no file left open by the second run, no flag of NOVRA's left, another program's flag never
// touched, and every message of a whole packet still in exactly as many files the mailer sends
// as before (a hidden NAME.novra file only where a line named it).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bso/outbound_name.h"
#include "fuzz_check.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/packets.h"
#include "support/whole_run.h"

using namespace novra;

namespace {

const std::vector<std::vector<std::string>> kCommands = {
    {"250/ALL", "/C"}, {"*/ALL", "/H"}, {"250/2.ALL", "/XC/XH"}, {"2:250/2", "/C/F"},
    {"250/3", "/XH"},  {"-n", "*/ALL", "/C"}, {"250/2", "/C/H"},
};
const char* const kBases[] = {"outb/00fa0002.", "outb/00FA0002.", "outb/00fa0003.",
                              "outb/00fa0002.pnt/00000005."};
const char* const kExtensions[] = {"out", "cut", "hut", "dut", "flo", "clo", "hlo", "bsy", "csy"};

bool sendable(const std::string& path) {
  return parse_outbound_name(path.substr(path.rfind('/') + 1)).has_value();
}

int occurrences(const std::string& bytes, const std::string& text) {
  int n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  MemoryFileSystem fs;
  std::vector<std::string> texts;
  std::map<std::string, bool> foreign_flags;  // path -> made by another program
  // Three bytes a file: where (base and extension), what (whole, cut, damaged, a dead NOVRA's
  // flag), and a length.
  for (std::size_t i = 2; i + 3 <= size && i < 2 + 3 * 12; i += 3) {
    const std::string path = std::string(kBases[data[i] % 4]) + kExtensions[(data[i] >> 2) % 9];
    if (fs.exists(path)) continue;
    const std::string ext = path.substr(path.size() - 3);
    const int what = data[i + 1] % 4;
    if (ext == "bsy" || ext == "csy") {
      const bool dead = what == 3 && ext == "bsy" && path.find("00fa") != std::string::npos;
      fs.add_file(path, dead ? "999\nnovra\n" : "16800\n");
      if (!dead) foreign_flags[path] = true;
      continue;
    }
    if (ext[1] == 'l') {
      fs.add_file(path, "^/f/" + std::to_string(i) + "\n/f/common\n");
      continue;
    }
    const std::string text = "m" + std::to_string(i) + "\r";
    std::string bytes = make_packet({text, "x" + std::to_string(data[i + 2]) + "\r"});
    if (what == 1) bytes.resize(data[i + 2] % bytes.size());
    if (what == 2) bytes[data[i + 2] % bytes.size()] ^= 0x5A;
    if (what == 0) texts.push_back(text);
    fs.add_file(path, bytes);
  }
  std::vector<std::string> args = {"--outbound", "outb", "--zone", "2", "--no-pause"};
  const std::vector<std::string>& command = kCommands[data[0] % kCommands.size()];
  args.insert(args.end(), command.begin(), command.end());

  const auto count = [&](const std::string& text) {
    int sent = 0;
    for (const auto& [path, bytes] : fs.files()) sent += sendable(path) ? occurrences(bytes, text) : 0;
    return sent;
  };
  std::map<std::string, int> before;
  for (const std::string& text : texts) before[text] = count(text);

  {
    FaultyFileSystem killing(fs);
    killing.kill_at(1 + data[1] % 40);
    FakeClock clock;
    FakeProcesses first(1000);
    (void)run_whole(killing, args, {.clock = &clock, .processes = &first});
  }
  FakeClock clock;
  FakeProcesses second(2000);
  const int open_before = fs.open_handles();
  const RunResult again = run_whole(fs, args, {.clock = &clock, .processes = &second});
  check(fs.open_handles() == open_before, "the second run left a file open");
  const bool leftover_said = again.out.find("was left by a stopped run") != std::string::npos;
  // Runs that change nothing (a dry run, a switch conflict) and nodes another program is busy
  // with leave what they found.
  const bool completes = data[0] % kCommands.size() < 5 && foreign_flags.empty();
  for (const auto& [path, bytes] : fs.files()) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.ends_with(".bsy") || name.ends_with(".BSY") || name.ends_with(".csy")) {
      check(!completes || bytes.find("novra") == std::string::npos,
            path + ": a flag of NOVRA's is left");
      if (foreign_flags.count(path) != 0) check(bytes == "16800\n", path + ": another's flag changed");
    }
    if (!completes) continue;
    check(!name.starts_with("novra-") && !name.ends_with(".claim"), path + " is left");
    if (name.ends_with(".novra")) check(leftover_said, path + " is left without a word");
  }
  for (const std::string& text : texts) {
    int anywhere = 0;
    for (const auto& [path, bytes] : fs.files()) anywhere += occurrences(bytes, text);
    check(anywhere >= 1, text + " is lost");
    check(count(text) <= before[text], text + " would be sent more often than before");
    if (completes && !leftover_said) check(count(text) == before[text], text + " is no longer sent");
  }
  return 0;
}
