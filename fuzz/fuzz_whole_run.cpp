// Whole runs on an in-memory folder made from the input: the same generator as the property
// test (command line, NOVRA.CFG, messages, odd names, read-only files), with the input's bytes
// for its choices, and the same invariants after the run.
#include <cstdint>

#include "fuzz_check.h"
#include "reliability/random_case.h"
#include "reliability/run_invariants.h"

using namespace novra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  MemoryFileSystem files;
  ByteChoices choices(data, size);
  const RunCase rc = make_random_case(choices, files);
  const RunRecord record = record_run(files, rc.args, rc.read_only, rc.scanned_folder);
  if (const std::string why = check_invariants(record); !why.empty()) {
    broken(why + "\n" + rc.description);
  }
  return 0;
}
