// The moves and merges of a node's files, each recorded in the node's flag before it begins,
// and the completion of a step a dead run recorded.
#include "app/outbound_steps.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/outbound_files.h"
#include "bso/merge.h"
#include "platform/open_file.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

// The name the node's file of this kind and flavour has now, if any.
std::optional<std::string> existing(const OutboundUnit& unit, FileKind kind,
                                    OutboundFlavour flavour) {
  for (const UnitName& entry : unit.names) {
    const std::optional<OutboundFileName>& n = entry.file;
    if (n && n->kind == kind && n->flavour == flavour) return entry.name;
  }
  return std::nullopt;
}

// The step about to begin, written into the flag; else the skip line of the file it was for.
std::optional<NodeSkip> record(const OutboundUnit& unit, BusyFlagHold& flag, const MoveStep& step,
                               const std::string& name) {
  const Written written = flag.record(step);
  if (written.whole) return std::nullopt;
  throw_if_critical_in(written.err, DosCall::kWrite, unit, flag.name());
  return NodeSkip{name, Skip::kWriteFailed};
}

// The target back to its bytes before the merge: a packet with its terminator again. A
// packet's messages went over its final 0x0000, two bytes before the recorded length, so it is
// cut to that length (never shorter) and the terminator written over the first two appended
// bytes: killed between the two or halfway through the write, the target is still the
// recorded length and holds a part of the append (a message begins 0x0002), which the next
// run cuts back again.
bool cut_back(FileSystem& files, int handle, const MergePlan& plan) {
  if (files.truncate(handle, static_cast<int64_t>(plan.target_length())) != SysErr::kNone) {
    return false;
  }
  if (plan.replaced.empty()) return true;
  return write_whole(files, handle, static_cast<int64_t>(plan.at), plan.replaced).whole;
}

// The hidden file gets its name back; the node's skip line says why the merge did not happen.
NodeSkip give_back(FileSystem& files, const OutboundUnit& unit, const MoveStep& step, Skip why) {
  const std::string hidden = step.source + std::string(kOutboundHidden);
  const SysErr back = files.rename_new_in(unit.folder.handle, hidden, step.source);
  if (back == SysErr::kNone) return {step.source, why};
  return {hidden, Skip::kLeftover};
}

// How far the append of a hidden file into its open target got: all of it in place, given back
// (`why` its skip line's reason; the target as it was), or stuck: the target could not be put
// back as it was.
struct Appended {
  enum class End : uint8_t { kWhole, kGiveBack, kStuck };
  End end = End::kWhole;
  Skip why = Skip::kWriteFailed;
};

// The hidden file's bytes appended to the target (open as `target`, `size` bytes long): done
// already when the target holds all of them after its length before the merge; cut back to
// that first when it holds a part. A target that changed otherwise gets nothing.
Appended append_hidden(FileSystem& files, const OutboundUnit& unit, const MoveStep& step,
                       const std::string& hidden_bytes, int target, int64_t size) {
  const auto give_back = [](Skip why) { return Appended{Appended::End::kGiveBack, why}; };
  const Appended stuck{Appended::End::kStuck, Skip::kWriteFailed};
  if (size > kLargestMergeTarget) return give_back(Skip::kTooLarge);
  const Result<std::string> t = read_from_start(files, target, size);
  throw_if_critical_in(t.err(), DosCall::kRead, unit, step.target);
  if (!t.ok()) return give_back(Skip::kWriteFailed);

  const uint64_t length = step.target_length;
  if (t->size() < length) return give_back(Skip::kChangedMeanwhile);
  const std::variant<MergePlan, MergeRefusal> planned =
      step.kind == StepKind::kMergePacket
          ? plan_packet_merge_into(length, hidden_bytes)
          : plan_flow_merge_into(std::string_view(*t).substr(0, length), hidden_bytes);
  if (const MergeRefusal* refused = std::get_if<MergeRefusal>(&planned)) {
    return give_back(*refused == MergeRefusal::kTarget ? Skip::kChangedMeanwhile
                                                       : Skip::kMalformedPacket);
  }
  const MergePlan& plan = std::get<MergePlan>(planned);
  const MergeProgress progress = merge_progress(plan, *t);
  if (progress == MergeProgress::kChanged) return give_back(Skip::kChangedMeanwhile);
  if (progress == MergeProgress::kWhole) return {};
  if (progress == MergeProgress::kPart && !cut_back(files, target, plan)) return stuck;
  const Written written =
      write_whole(files, target, static_cast<int64_t>(plan.at), plan.appended);
  throw_if_critical_in(written.err, DosCall::kWrite, unit, step.target);
  if (written.whole) return {};
  if (!cut_back(files, target, plan)) return stuck;
  return give_back(Skip::kWriteFailed);
}

// The hidden file H of a merge recorded in the flag appended to the target, then removed; where
// the target gets nothing, H gets its name back. A target that could not be put back as it was
// keeps the flag, which says what the next run is to finish.
std::optional<NodeSkip> complete_merge(FileSystem& files, const OutboundUnit& unit,
                                       const MoveStep& step, BusyFlagHold& flag) {
  const std::string hidden = step.source + std::string(kOutboundHidden);
  const auto stuck = [&] {
    flag.keep();
    return NodeSkip{step.target, Skip::kWriteFailed};
  };
  const Judged h = judge(files, unit, hidden, JudgeRead::kWhole);
  if (h.what != Judged::What::kRegular) {
    return give_back(files, unit, step,
                     h.what == Judged::What::kTooLarge ? Skip::kTooLarge : Skip::kWriteFailed);
  }
  SharedOpen into =
      open_shared(files, unit.folder.handle, unit.folder.path, step.target, OpenMode::kReadWrite);
  if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&into)) {
    throw_if_critical_in(refused->err, dos_call_of(refused->call), unit, step.target);
    return give_back(files, unit, step, Skip::kWriteFailed);
  }
  SharedFile& target = std::get<SharedFile>(into);
  const Appended appended =
      append_hidden(files, unit, step, h.bytes, target.file.handle(), target.status.size);
  switch (appended.end) {
    case Appended::End::kWhole: break;
    case Appended::End::kGiveBack: return give_back(files, unit, step, appended.why);
    case Appended::End::kStuck: return stuck();
  }
  const SysErr closed = target.file.close();
  throw_if_critical_in(closed, DosCall::kWrite, unit, step.target);
  const SysErr removed = files.remove_in(unit.folder.handle, hidden);
  if (closed != SysErr::kNone || (removed != SysErr::kNone && removed != SysErr::kNoEntry)) {
    return stuck();
  }
  flag.step_done();
  return std::nullopt;
}

// S into T: recorded with T's length, S hidden, then appended and removed.
std::optional<NodeSkip> merge(FileSystem& files, const OutboundUnit& unit, FileKind kind,
                              const std::string& source, const std::string& target,
                              BusyFlagHold& flag) {
  const Judged into = judge(files, unit, target, JudgeRead::kOpen);
  if (std::optional<NodeSkip> refused = refusal_of(target, into)) return refused;
  const StepKind step_kind =
      kind == FileKind::kPacket ? StepKind::kMergePacket : StepKind::kMergeFlow;
  const MoveStep step{step_kind, source, target, static_cast<uint64_t>(into.status.size)};
  if (std::optional<NodeSkip> unrecorded = record(unit, flag, step, source)) return unrecorded;
  const std::string hidden_name = source + std::string(kOutboundHidden);
  const SysErr hidden = files.rename_new_in(unit.folder.handle, source, hidden_name);
  if (hidden != SysErr::kNone) {
    throw_if_critical_in(hidden, DosCall::kWrite, unit, source);
    return NodeSkip{hidden_name, hidden == SysErr::kExists ? Skip::kLeftover : Skip::kWriteFailed};
  }
  return complete_merge(files, unit, step, flag);
}

// One file to its new flavour: a move, or a merge where the target exists.
std::optional<NodeSkip> change_one(FileSystem& files, OutboundUnit& unit, const Planned& p,
                                   BusyFlagHold& flag) {
  const std::optional<std::string> present = existing(unit, p.kind, p.to);
  const std::string target = present ? *present : unit.own_name(p.kind, p.to);
  if (present) {
    if (std::optional<NodeSkip> stopped = merge(files, unit, p.kind, p.source, target, flag)) {
      return stopped;
    }
  } else {
    if (std::optional<NodeSkip> unrecorded =
            record(unit, flag, MoveStep{StepKind::kMove, p.source, target, 0}, p.source)) {
      return unrecorded;
    }
    const SysErr moved = files.rename_new_in(unit.folder.handle, p.source, target);
    if (moved == SysErr::kExists) {
      if (std::optional<NodeSkip> stopped = merge(files, unit, p.kind, p.source, target, flag)) {
        return stopped;
      }
    } else if (moved != SysErr::kNone && moved != SysErr::kNoEntry) {
      throw_if_critical_in(moved, DosCall::kWrite, unit, p.source);
      return NodeSkip{p.source, Skip::kWriteFailed};
    }
  }
  flag.step_done();
  // The node's names as they are now.
  std::erase_if(unit.names, [&](const UnitName& e) { return e.name == p.source; });
  if (!present) unit.names.push_back({target, OutboundFileName{p.kind, p.to}});
  return std::nullopt;
}

}  // namespace

FilesChanged change_files(FileSystem& files, OutboundUnit& unit,
                          const std::vector<Planned>& planned, BusyFlagHold& flag) {
  FilesChanged changed;
  for (const Planned& p : planned) {
    changed.stopped = change_one(files, unit, p, flag);
    if (changed.stopped) return changed;
    changed.done.push_back(p);
  }
  flag.release();
  return changed;
}

std::optional<NodeSkip> finish_step(FileSystem& files, const OutboundUnit& unit,
                                    const MoveStep& step, BusyFlagHold& flag) {
  if (step.kind == StepKind::kMove) {
    // A rename made as a link and a removal may have stopped between them.
    const Judged source = judge(files, unit, step.source, JudgeRead::kOpen);
    const Judged target = judge(files, unit, step.target, JudgeRead::kOpen);
    if (source.what == Judged::What::kRegular && target.what == Judged::What::kRegular &&
        source.status.device == target.status.device &&
        source.status.identity == target.status.identity) {
      (void)files.remove_in(unit.folder.handle, step.source);
    }
    flag.step_done();
    return std::nullopt;
  }
  const Judged hidden = judge(files, unit, step.source + std::string(kOutboundHidden),
                              JudgeRead::kOpen);
  if (hidden.what == Judged::What::kGone) {
    // Never hidden, or merged and removed: nothing of the step is left to do.
    flag.step_done();
    return std::nullopt;
  }
  return complete_merge(files, unit, step, flag);
}

}  // namespace novra
