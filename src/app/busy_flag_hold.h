// Who holds a node, by the names of its folder: another program's busy flag, a NOVRA that died
// (its flag, or a flag it claimed, with the step its journal records), or a hidden file left
// with no flag. And the node's busy flag while this run holds it, with the journal of steps it
// keeps: made complete under a private name and linked to the flag's name, so that it never
// exists empty or half written (an empty .bsy is what CrashMail makes); each step is written
// into it whole before the step begins, which also makes its time now, as binkd keeps its own
// flags fresh (binkd takes a flag older than its kill-old-bsy for stale); a step done needs no
// write, since a step recorded is safe to finish again; removed when the node is done, unless a
// step failed halfway and could not be undone: then it stays, so that the next run completes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/outbound_files.h"
#include "app/outbound_look.h"
#include "app/outbound_walk.h"
#include "app/texts.h"
#include "bso/busy_flag.h"
#include "platform/open_file.h"
#include "platform/platform.h"

namespace novra {

/// The flag is written whole in one write at offset 0, always this long (blanks after the
/// text), so that a step recorded over a longer one leaves nothing of it.
inline constexpr std::size_t kFlagSize = 256;

/// How taking a node's flag went: held by this run, or busy (another program or run has the
/// name), or failed with what the system said.
struct FlagTake {
  enum class Outcome : uint8_t { kHeld, kBusy, kFailed };
  Outcome outcome = Outcome::kFailed;
  SysErr err = SysErr::kNone;  // for kFailed: what the system said, kNone where it said nothing

  static FlagTake held() { return {Outcome::kHeld, SysErr::kNone}; }
  static FlagTake busy() { return {Outcome::kBusy, SysErr::kNone}; }
  static FlagTake failed(SysErr err) { return {Outcome::kFailed, err}; }
};

/// A flag that reads as the flag of a NOVRA that no longer runs.
struct DeadRun {
  std::optional<MoveStep> step;  // the step it was in; none between steps
  std::string bytes;             // the flag's bytes as judged
  uint32_t pid = 0;              // the id it names
  std::optional<texts::FlagDistrust> distrust;  // why it cannot be NOVRA's after all
};

/// Who has a node, as its names say.
struct Holder {
  enum class Kind : uint8_t {
    kFree,        // nobody
    kBusy,        // another program: its flag
    kDistrusted,  // a claimed flag in NOVRA's form that cannot be NOVRA's
    kLeftover,    // a hidden file with no flag: left for the operator
    kDeadRun,     // a NOVRA that died: its flag or its claimed flag
  };
  Kind kind = Kind::kFree;
  std::string name;  // the flag, claimed flag or hidden file
  DeadRun dead;      // for kDeadRun
  /// A flag in NOVRA's form that is not taken over (`name`, of kBusy or kDistrusted), and why:
  /// the diagnostic the turn says.
  std::optional<texts::FlagDistrust> distrust;
  /// For kBusy: the node's busy flags (.bsy, .csy, in any case), `name` first, the one its skip
  /// line names.
  std::vector<std::string> flags;
};

/// Whether the run of process `id` no longer runs. This run (`self`) holds no flag and has made
/// no file yet when it asks: one of its own id is a predecessor's that had the same id.
bool run_stopped(Processes& processes, uint32_t self, uint32_t id);

/// Who has the node, by its names: the first flag of another program (a .bsy or .csy in any
/// case), unless it is the flag of a NOVRA that died; else a claimed flag of a dead run; else a
/// hidden file with no flag at all (the mailer took the flag of a run killed long ago for
/// stale). `pid` is this run's: it holds no flag yet, so a flag of its id is a predecessor's.
Holder holder_of(FileSystem& files, Processes& processes, uint32_t pid, const OutboundUnit& unit);

/// The claimed flags among the node's names of runs that no longer run (or of this run's id, a
/// predecessor's), removed: what a dead run left once its step is complete.
void remove_dead_claims(FileSystem& files, Processes& processes, uint32_t pid,
                        const OutboundUnit& unit);

class BusyFlagHold {
 public:
  BusyFlagHold(FileSystem& files, uint32_t pid);
  // A failure that ends the run in the middle of a step leaves the flag with the step: the next
  // run completes it.
  ~BusyFlagHold();
  BusyFlagHold(const BusyFlagHold&) = delete;
  BusyFlagHold& operator=(const BusyFlagHold&) = delete;

  /// The node's flag, held by this run as its holder leaves it: made anew, or a dead run's
  /// carried on. The dead run's step is carried on under its flag taken over in place; a
  /// claimed flag (an earlier NOVRA took flags over by a rename) left by a run that died gives
  /// its step to a flag made anew, and then goes. None once held; else the node's skip line.
  std::optional<NodeSkip> take_for(const OutboundUnit& unit, const Holder& holder);

  /// The node's flags made by other programs, looked up by name with this run's flag in place:
  /// binkd makes a node's .csy when it calls the node, and any program may have made a flag
  /// since the listing, so that of two programs that each make their flag and then look for
  /// the other's, never both go on. Looked up in the spellings programs give them: a listing of
  /// the folder for every node would make a run of N nodes take N times N entries.
  std::vector<std::string> other_flags(const OutboundUnit& unit) const;

  /// The flag's name in the node's folder.
  const std::string& name() const { return name_; }

  /// The step about to begin, written into the flag.
  Written record(const MoveStep& step);
  /// The step is over: finishing it again would do nothing.
  void step_done() { in_step_ = false; }

  /// The flag stays for the next run.
  void keep() { file_.reset(); }

  /// The node is left to another program: the flag goes, unless it records a step that has
  /// begun and is not over, which the next run finishes.
  void leave();

  /// Removed only while the name still stands for this run's flag: binkd removes a flag it
  /// takes for stale and may have made its own under the name since.
  void release();

 private:
  /// The flag made anew under `name`, recording `step` (a claimed flag's) or none.
  FlagTake take(const OutboundFolder& folder, const std::string& name,
                const std::optional<MoveStep>& step);

  /// A dead run's flag taken over where it stands, so that the node is flagged at every moment:
  /// claimants are serialized by a lock on the flag's own open file, held until the flag goes
  /// (not waited for: the loser finds the node busy); under it the name must still stand for
  /// the file and the file still hold the dead run's bytes. The flag keeps the dead run's id,
  /// and its steps are written with it: a run that finds the flag judges it dead and finds it
  /// locked, and a step written halfway over it still begins with the same id. Its bytes are
  /// written back unchanged in one write at offset 0, which makes its time now without a moment
  /// of other bytes. Killed at any call, the flag is the dead run's still, with the step the
  /// next run finishes.
  FlagTake take_over(const OutboundFolder& folder, const std::string& name,
                     const std::string& dead_bytes, uint32_t dead_pid);

  /// Whether a status is of this run's flag.
  bool is(const FileStatus& st) const {
    return identity_ && std::make_pair(st.device, st.identity) == *identity_;
  }
  std::string text(const std::optional<MoveStep>& step) const;
  void held_as(const OutboundFolder& folder, const std::string& name);

  FileSystem& files_;
  uint32_t pid_;
  uint32_t owner_;  // the id the flag names: this run's, or a dead run's taken over
  int failures_;    // exceptions under way when the flag was made
  std::optional<OpenFile> file_;  // the flag, open while this run holds it
  int folder_ = kNoFolder;        // the flag's folder and name
  std::string name_;
  bool in_step_ = false;  // the flag names a step that has begun and is not over
  std::optional<std::pair<uint64_t, uint64_t>> identity_;  // the flag's device and file
};

}  // namespace novra
