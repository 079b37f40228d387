// Who holds a node, and the busy flag a run holds with the steps it records in it.
#include "app/busy_flag_hold.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "app/outbound_files.h"
#include "base/text.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

// What a flag (or a claimed flag) that reads as a NOVRA's of a process that no longer runs
// says; nothing when it does not read so. Whoever may write the outbound may write such a
// flag: it can be NOVRA's only as a regular file of this run's own user that no other user
// may write, whose step names the node's own files (see step_fits_node). Any other is
// distrusted, and nothing of it is taken.
std::optional<DeadRun> dead_run(FileSystem& files, Processes& processes, uint32_t pid,
                                const OutboundUnit& unit, const std::string& name) {
  Judged judged = judge(files, unit, name, JudgeRead::kFlag);
  if (judged.what != Judged::What::kRegular) return std::nullopt;
  BusyFlag flag = parse_busy_flag(judged.bytes);
  if (!flag.ours || !flag.pid || !run_stopped(processes, pid, *flag.pid)) return std::nullopt;
  DeadRun dead;
  if (!judged.status.owned_by_self) {
    dead.distrust = texts::FlagDistrust::kOtherOwner;
  } else if (judged.status.others_may_write) {
    dead.distrust = texts::FlagDistrust::kOthersMayWrite;
  } else if (flag.step && !step_fits_node(*flag.step, unit.name_words().first,
                                          unit.name_words().second)) {
    dead.distrust = texts::FlagDistrust::kForeignNames;
  }
  dead.step = std::move(flag.step);
  dead.bytes = std::move(judged.bytes);
  dead.pid = *flag.pid;
  return dead;
}

// The spellings of a node's busy flags (its own `NNNNnnnn.bsy` in lower case given) that other
// programs write: binkd's .csy in lower case, as it writes every name, and the flags of programs
// born on DOS in upper case. Where the file system finds names whatever their case, each finds
// any spelling; elsewhere a flag of another spelling made after the listing is met by the next
// run's listing.
std::vector<std::string> flag_spellings(const std::string& own) {
  const std::string base = own.substr(0, own.find('.'));
  return {base + ".csy", upper_ascii(base) + ".BSY", upper_ascii(base) + ".CSY"};
}

// The node's busy flags (.bsy, .csy, in any case) among its names, `first` first.
std::vector<std::string> flags_first(const OutboundUnit& unit, const std::string& first) {
  std::vector<std::string> flags;
  for (const UnitName& entry : unit.names) {
    const std::optional<OutboundFileName>& n = entry.file;
    if (n && (n->kind == FileKind::kBusy || n->kind == FileKind::kCall)) flags.push_back(entry.name);
  }
  std::stable_partition(flags.begin(), flags.end(),
                        [&](const std::string& f) { return f == first; });
  return flags;
}

}  // namespace

bool run_stopped(Processes& processes, uint32_t self, uint32_t id) {
  return id == self || !processes.alive(id);
}

Holder holder_of(FileSystem& files, Processes& processes, uint32_t pid, const OutboundUnit& unit) {
  const std::string flag_name = unit.own_name(FileKind::kBusy, OutboundFlavour::kNormal);
  Holder holder;
  for (const UnitName& entry : unit.names) {
    const std::optional<OutboundFileName>& n = entry.file;
    if (!n || (n->kind != FileKind::kBusy && n->kind != FileKind::kCall)) continue;
    std::optional<texts::FlagDistrust> distrust;
    if (n->kind == FileKind::kBusy && entry.name == flag_name) {
      if (std::optional<DeadRun> dead = dead_run(files, processes, pid, unit, entry.name)) {
        if (!dead->distrust) {
          holder = {Holder::Kind::kDeadRun, entry.name, std::move(*dead), std::nullopt, {}};
          continue;
        }
        // Another's flag in NOVRA's form: left alone as any other program's.
        distrust = dead->distrust;
      }
    }
    return {Holder::Kind::kBusy, entry.name, {}, distrust, flags_first(unit, entry.name)};
  }
  if (holder.kind == Holder::Kind::kDeadRun) return holder;
  for (const UnitName& entry : unit.names) {
    const auto claim = claim_of(entry.name);
    if (!claim || claim->first != flag_name || !run_stopped(processes, pid, claim->second)) {
      continue;
    }
    std::optional<DeadRun> dead = dead_run(files, processes, pid, unit, entry.name);
    if (!dead) continue;
    if (dead->distrust) return {Holder::Kind::kDistrusted, entry.name, {}, dead->distrust, {}};
    return {Holder::Kind::kDeadRun, entry.name, std::move(*dead), std::nullopt, {}};
  }
  for (const UnitName& entry : unit.names) {
    if (std::string_view(entry.name).ends_with(kOutboundHidden)) {
      return {Holder::Kind::kLeftover, entry.name, {}, std::nullopt, {}};
    }
  }
  return holder;
}

void remove_dead_claims(FileSystem& files, Processes& processes, uint32_t pid,
                        const OutboundUnit& unit) {
  for (const UnitName& entry : unit.names) {
    const auto leftover = claim_of(entry.name);
    if (leftover && run_stopped(processes, pid, leftover->second)) {
      (void)files.remove_in(unit.folder.handle, entry.name);
    }
  }
}

BusyFlagHold::BusyFlagHold(FileSystem& files, uint32_t pid)
    : files_(files), pid_(pid), owner_(pid), failures_(std::uncaught_exceptions()) {}

BusyFlagHold::~BusyFlagHold() {
  if (in_step_ && std::uncaught_exceptions() != failures_) keep();
  release();
}

std::optional<NodeSkip> BusyFlagHold::take_for(const OutboundUnit& unit, const Holder& holder) {
  const std::string flag_name = unit.own_name(FileKind::kBusy, OutboundFlavour::kNormal);
  const bool dead = holder.kind == Holder::Kind::kDeadRun;
  // A dead run's claimed flag gives its step to a flag made anew; its own flag is taken over.
  const bool claimed = dead && holder.name != flag_name;
  const FlagTake taken =
      dead && !claimed
          ? take_over(unit.folder, flag_name, holder.dead.bytes, holder.dead.pid)
          : take(unit.folder, flag_name, dead ? holder.dead.step : std::nullopt);
  throw_if_critical_in(taken.err, DosCall::kWrite, unit, flag_name);
  if (taken.outcome != FlagTake::Outcome::kHeld) {
    return NodeSkip{flag_name,
                    taken.outcome == FlagTake::Outcome::kBusy ? Skip::kBusy : Skip::kWriteFailed};
  }
  if (claimed) (void)files_.remove_in(unit.folder.handle, holder.name);
  return std::nullopt;
}

std::vector<std::string> BusyFlagHold::other_flags(const OutboundUnit& unit) const {
  std::vector<std::string> others;
  for (const std::string& name :
       flag_spellings(unit.own_name(FileKind::kBusy, OutboundFlavour::kNormal))) {
    const Result<FileStatus> st =
        unless_interrupted([&] { return files_.stat_in(unit.folder.handle, name); });
    throw_if_critical_in(st.err(), DosCall::kSearch, unit, name);
    // Where names are found whatever their case, another spelling finds this run's own flag.
    if (st.ok() ? !is(*st) : st.err() != SysErr::kNoEntry) others.push_back(name);
  }
  return others;
}

FlagTake BusyFlagHold::take(const OutboundFolder& folder, const std::string& name,
                            const std::optional<MoveStep>& step) {
  const std::string temp = std::string(kOutboundTempStart) + std::to_string(pid_) +
                           std::string(kOutboundTempEnd);
  const auto make = [&] { return files_.create_new_in(folder.handle, temp); };
  Result<int> made = unless_interrupted(make);
  if (made.err() == SysErr::kExists) {
    // Left by a run of this id that was killed: it is this run's now.
    (void)files_.remove_in(folder.handle, temp);
    made = unless_interrupted(make);
  }
  if (!made.ok()) {
    return made.err() == SysErr::kExists ? FlagTake::busy() : FlagTake::failed(made.err());
  }
  file_.emplace(files_, *made);
  const Written written = write_whole(files_, *made, 0, text(step));
  const SysErr linked =
      written.whole ? files_.link_in(folder.handle, temp, name) : SysErr::kNone;
  (void)files_.remove_in(folder.handle, temp);
  if (!written.whole || linked != SysErr::kNone) {
    file_.reset();
    // The name exists: another program holds the node.
    if (linked == SysErr::kExists) return FlagTake::busy();
    return FlagTake::failed(written.whole ? linked : written.err);
  }
  const Result<FileStatus> made_status = files_.stat_open(*made);
  if (made_status.ok()) identity_ = {made_status->device, made_status->identity};
  held_as(folder, name);
  in_step_ = step.has_value();
  return FlagTake::held();
}

FlagTake BusyFlagHold::take_over(const OutboundFolder& folder, const std::string& name,
                                 const std::string& dead_bytes, uint32_t dead_pid) {
  SharedOpen opened = open_shared(files_, folder.handle, folder.path, name, OpenMode::kReadWrite);
  if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&opened)) {
    // Gone: another run took it over and is done with it. No regular file now (its status says
    // so, no call failed): no flag of NOVRA's, whatever it was when it was judged.
    if (refused->why == SharedRefusal::Why::kMissing || refused->err == SysErr::kNone) {
      return FlagTake::busy();
    }
    return FlagTake::failed(refused->err);
  }
  OpenFile& file = std::get<SharedFile>(opened).file;
  const int handle = file.handle();
  const SysErr locked = files_.try_lock_first_byte(handle);
  if (locked == SysErr::kLocked) return FlagTake::busy();  // another run is taking it over
  if (locked != SysErr::kNone) return FlagTake::failed(locked);
  // Its status again under the lock: what it holds now is what is compared and written.
  const Result<FileStatus> st = unless_interrupted([&] { return files_.stat_open(handle); });
  if (!st.ok()) return FlagTake::failed(st.err());
  const Result<FileStatus> named = files_.stat_in(folder.handle, name);
  if (!named.ok() || named->device != st->device || named->identity != st->identity ||
      !st->owned_by_self || st->others_may_write) {
    return FlagTake::busy();
  }
  // Of another size than the flag judged, it is not that flag: another program has the name.
  if (st->size != static_cast<int64_t>(dead_bytes.size())) return FlagTake::busy();
  const Result<std::string> now = read_from_start(files_, handle, st->size);
  if (!now.ok()) return FlagTake::failed(now.err());
  if (*now != dead_bytes) return FlagTake::busy();
  if (const Written written = write_whole(files_, handle, 0, *now); !written.whole) {
    return FlagTake::failed(written.err);
  }
  file_.emplace(files_, file.release());
  identity_ = {st->device, st->identity};
  held_as(folder, name);
  owner_ = dead_pid;
  in_step_ = parse_busy_flag(*now).step.has_value();
  return FlagTake::held();
}

Written BusyFlagHold::record(const MoveStep& step) {
  in_step_ = true;
  return write_whole(files_, file_->handle(), 0, text(step));
}

void BusyFlagHold::leave() {
  if (in_step_) {
    keep();
  } else {
    release();
  }
}

void BusyFlagHold::release() {
  if (!file_) return;
  const Result<FileStatus> named = files_.stat_in(folder_, name_);
  if (identity_ && named.ok() && std::make_pair(named->device, named->identity) == *identity_) {
    (void)files_.remove_in(folder_, name_);
  }
  file_.reset();
}

std::string BusyFlagHold::text(const std::optional<MoveStep>& step) const {
  std::string bytes = busy_flag_text(owner_, step);
  if (bytes.size() < kFlagSize) bytes.resize(kFlagSize, ' ');
  return bytes;
}

void BusyFlagHold::held_as(const OutboundFolder& folder, const std::string& name) {
  folder_ = folder.handle;
  name_ = name;
}

}  // namespace novra
