// Many seeded random runs: whatever the command line, NOVRA.CFG and the folder hold, every run
// keeps the rules of run_invariants.h. Every fourth seed runs a second time with every read and
// write interrupted and cut into pieces, and the console cut too, and must come out the same;
// every fourth seed runs again with one random fault of the disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "reliability/random_case.h"
#include "reliability/run_invariants.h"

namespace novra {
namespace {

// Seeds that once broke a rule, kept as cases of their own. So far each found a rule that was
// wrong, not the program: 20, a console cut into pieces hides where its lines begin; 197 and 697,
// a failed open of NOVRA.CFG (or of the folder searched for its other spellings) rightly means
// the current folder is scanned; 9761, a read of NOVRA.CFG failing with "no such file", which no
// read can give.
constexpr uint64_t kRegressionSeeds[] = {20, 197, 697, 9761};

// About a second; some ten under the sanitizers. NOVRA_PROPERTY_RUNS sets another count.
constexpr int kDefaultRuns = 10000;

int run_count() {
  const char* text = std::getenv("NOVRA_PROPERTY_RUNS");
  const int n = text == nullptr ? 0 : std::atoi(text);
  return n > 0 ? n : kDefaultRuns;
}

struct Tally {
  int runs = 0;
  int summaries = 0;
  int changed_runs = 0;
  int reports = 0;
  int conflicts = 0;
  int error_reports = 0;
  int usage_screens = 0;
};

void count(const RunRecord& r, Tally& t) {
  ++t.runs;
  std::string out;
  for (const auto& c : r.chunks) out += c;
  if (out.find("Messages modified - ") != std::string::npos) ++t.summaries;
  if (!r.writes.empty()) ++t.changed_runs;
  t.reports += static_cast<int>(r.writes.size());
  if (out.ends_with("Switch conflict\r\n")) ++t.conflicts;
  if (out.find(" Unexpected Error ") != std::string::npos) ++t.error_reports;
  if (out.find("Syntax: NOVRA NET/NODE.POINT /SWITCH(ES)") != std::string::npos) ++t.usage_screens;
}

std::string console_of(const RunRecord& r) {
  std::string out;
  for (const auto& c : r.chunks) {
    for (const char ch : c) {
      const auto u = static_cast<unsigned char>(ch);
      static constexpr char kHex[] = "0123456789abcdef";
      if ((u >= 32 && u < 127) || ch == '\n') {
        out += ch;
      } else {
        out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
      }
    }
  }
  return out;
}

// One disk fault at a random call: what a dying disk, a full one or a second program does.
// Returns false when the fault may change which folder is scanned: a failed open of NOVRA.CFG,
// or of the folder its other spellings are looked for in, means the current folder.
bool plan_random_fault(uint64_t seed, FaultyFileSystem& f) {
  SeededChoices c(seed ^ 0x5EED5EEDULL);
  Fault fault;
  const FsCall calls[] = {FsCall::kOpen, FsCall::kRead, FsCall::kWrite, FsCall::kStat,
                          FsCall::kOpenFolder};
  const SysErr errs[] = {SysErr::kIo,           SysErr::kNoSpace,    SysErr::kReadOnlyFs,
                         SysErr::kTooManyOpen,  SysErr::kAccessDenied, SysErr::kNoEntry,
                         SysErr::kInterrupted,  SysErr::kOther};
  fault.call = calls[c.below(5)];
  fault.err = errs[c.below(8)];
  // No read or write gives the errors of a name.
  const bool transfer = fault.call == FsCall::kRead || fault.call == FsCall::kWrite;
  if (transfer && (fault.err == SysErr::kNoEntry || fault.err == SysErr::kTooManyOpen)) {
    fault.err = SysErr::kOther;
  }
  fault.nth = static_cast<int>(c.below(6));  // 0: every matching call
  // A signal that interrupts a call each time it is made again would stop any program.
  if (fault.err == SysErr::kInterrupted && fault.nth == 0) fault.nth = 1;
  fault.writing_only = c.percent(50);
  if (c.percent(50)) fault.short_count = c.below(190);
  f.add(fault);
  return fault.call != FsCall::kOpen && fault.call != FsCall::kOpenFolder;
}

std::string run_seed(uint64_t seed, Tally& tally) {
  MemoryFileSystem files;
  SeededChoices choices(seed);
  const RunCase rc = make_random_case(choices, files);
  const RunRecord clean = record_run(files, rc.args, rc.read_only, rc.scanned_folder);
  count(clean, tally);
  const auto broken = [&](const std::string& why, const RunRecord& r) {
    return why + "\n" + rc.description + "console: " + console_of(r);
  };
  if (const std::string why = check_invariants(clean); !why.empty()) return broken(why, clean);

  // The same case again, from the same seed, on a fresh folder.
  MemoryFileSystem again;
  SeededChoices same(seed);
  (void)make_random_case(same, again);
  if (seed % 4 == 0) {
    const std::size_t piece = 1 + seed % 7;
    const RunRecord cut = record_run(
        again, rc.args, rc.read_only, rc.scanned_folder,
        [piece](FaultyFileSystem& f) {
          f.interrupt_every({FsCall::kRead, FsCall::kWrite});
          f.limit_transfers(piece);
        },
        piece);
    if (const std::string why = compare_outcomes(clean, cut); !why.empty()) {
      return broken("interrupted and cut: " + why, cut);
    }
    // The same console bytes: the clean run's chunks tell where its lines begin.
    RunRecord lined = cut;
    lined.chunks = clean.chunks;
    if (const std::string why = check_invariants(lined); !why.empty()) {
      return broken("interrupted and cut: " + why, cut);
    }
  } else if (seed % 4 == 1) {
    bool same_folder = true;
    RunRecord faulty = record_run(again, rc.args, rc.read_only, rc.scanned_folder,
                                  [&](FaultyFileSystem& f) { same_folder = plan_random_fault(seed, f); });
    if (!same_folder) faulty.scanned_folder.reset();
    if (const std::string why = check_invariants(faulty); !why.empty()) {
      return broken("with a disk fault: " + why, faulty);
    }
  }
  return "";
}

TEST(PropertyTest, RegressionSeedsKeepEveryInvariant) {
  Tally tally;
  for (const uint64_t seed : kRegressionSeeds) {
    const std::string why = run_seed(seed, tally);
    EXPECT_EQ(why, "") << "seed " << seed;
  }
}

TEST(PropertyTest, RandomRunsKeepEveryInvariant) {
  const int runs = run_count();
  Tally tally;
  int failures = 0;
  for (int i = 1; i <= runs && failures < 5; ++i) {
    const auto seed = static_cast<uint64_t>(i);
    if (const std::string why = run_seed(seed, tally); !why.empty()) {
      ADD_FAILURE() << "seed " << seed << ": " << why;
      ++failures;
    }
  }
  // The generator must reach every way a run can end, and change messages in many runs, or the
  // invariants above would hold for want of anything to check.
  std::printf("%d runs: %d summaries, %d with changed messages (%d in all), %d switch conflicts, "
              "%d error reports, %d usage screens\n",
              tally.runs, tally.summaries, tally.changed_runs, tally.reports, tally.conflicts,
              tally.error_reports, tally.usage_screens);
  EXPECT_GT(tally.summaries, tally.runs / 2);
  EXPECT_GT(tally.changed_runs, tally.runs / 10);
  EXPECT_GT(tally.conflicts, tally.runs / 50);
  EXPECT_GT(tally.error_reports, tally.runs / 50);
  EXPECT_GT(tally.usage_screens, tally.runs / 50);
}

}  // namespace
}  // namespace novra
