// Whole runs on a JAM base in memory that the input has damaged: a valid base of a few messages,
// then the input's patches over the bytes of its .jhr and .jdx, and a command line the input
// chooses. Whatever the bytes, the run ends (no crash, no hang), writes only under the base's
// lock, and changes no byte but the Attribute words of headers its index points at and the
// ModCounter.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "jam/format.h"
#include "support/jam_base.h"
#include "support/memory_file_system.h"
#include "support/whole_run.h"

using namespace novra;

namespace {

const std::vector<std::vector<std::string>> kCommands = {
    {"250/2", "/C"},      {"*/ALL", "/H"},  {"250/ALL", "/XC/XH"}, {"2:250/2.ALL", "/C/F"},
    {"250/2", "/C/H"},    {"250/2", "/Q"},  {"-n", "*/ALL", "/C"},
};

JamBase seed_base() {
  JamBaseFields fields;
  JamMessageFields m;
  fields.messages = {m, m, m, m};
  fields.messages[1].destination = "2:250/2.5@fidonet";
  fields.messages[2].attribute |= jam::kAttrFileAttach | jam::kAttrCrash;
  fields.messages[3].destination = "1:250/3";
  fields.messages[3].number = 6;
  fields.holes = {5};
  return build_jam_base(fields);
}

// Whether byte `at` of .jhr may differ after the run: ModCounter, or an Attribute word of a
// header that an index record of `jdx` points at.
bool may_change(std::size_t at, const std::string& jdx) {
  if (at >= jam::kModCounterOffset && at < jam::kModCounterOffset + 4) return true;
  for (std::size_t r = 0; r + jam::kIndexRecordSize <= jdx.size(); r += jam::kIndexRecordSize) {
    const uint64_t offset = *jam::word_at(jdx, r + jam::kHeaderOffsetOffset);
    if (at >= offset + jam::kAttributeOffset && at < offset + jam::kAttributeOffset + 4) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const JamBase seed = seed_base();
  if (size < 1) return 0;
  std::string jhr = seed.jhr;
  std::string jdx = seed.jdx;
  const std::vector<std::string>& command = kCommands[data[0] % kCommands.size()];
  // Patches of four bytes: which file and where (two bytes), and the byte; a patch past the end
  // of a file lengthens it only up to there, a top bit of the place cuts the file there instead.
  for (std::size_t i = 1; i + 4 <= size; i += 4) {
    std::string& file = (data[i] & 1) != 0 ? jdx : jhr;
    const std::size_t at = (static_cast<std::size_t>(data[i + 1]) << 8 | data[i + 2]) % 4096;
    if ((data[i] & 2) != 0) {
      if (at < file.size()) file.resize(at);
    } else if (at < file.size()) {
      file[at] = static_cast<char>(data[i + 3]);
    } else {
      file.resize(at + 1, '\0');
      file[at] = static_cast<char>(data[i + 3]);
    }
  }
  MemoryFileSystem files;
  files.add_file("netmail.jhr", jhr);
  files.add_file("netmail.jdx", jdx);
  std::vector<std::string> args = {"--no-pause", "--lock-wait", "0", "--jam", "netmail"};
  args.insert(args.end(), command.begin(), command.end());
  const RunResult r = run_whole(files, args);
  check(r.exit_code >= 0 && r.exit_code <= 255, "an exit code past 255");
  check(files.open_handles() == 0, "a handle left open");
  check(files.file("netmail.jdx") == jdx, "the index was written");
  const std::string after = files.file("netmail.jhr");
  check(after.size() == jhr.size(), "the header file changed its length");
  for (std::size_t at = 0; at < jhr.size(); ++at) {
    if (after[at] != jhr[at] && !may_change(at, jdx)) {
      broken("byte " + std::to_string(at) + " of .jhr changed outside an Attribute word");
    }
  }
  for (const MemoryFileSystem::Write& w : files.writes()) {
    check(w.under_first_byte_lock, "a write without the base's lock");
    check(w.bytes.size() == 4, "a write of other than four bytes");
  }
  return 0;
}
