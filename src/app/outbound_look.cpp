// The look at a node's files before a change, and what each name of its folder is judged to be.
#include "app/outbound_look.h"

#include <map>
#include <utility>

#include "app/outbound_files.h"
#include "base/failure.h"
#include "bso/flow_file.h"
#include "bso/merge.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

// What a refused open, read or status of a name is judged to be; a critical error of its call
// ends the run.
Judged refused_as(const SharedRefusal& refused, const OutboundUnit& unit, const std::string& name) {
  throw_if_critical_in(refused.err, dos_call_of(refused.call), unit, name);
  Judged judged;
  switch (refused.why) {
    case SharedRefusal::Why::kMissing: judged.what = Judged::What::kGone; break;
    case SharedRefusal::Why::kLink: judged.what = Judged::What::kLink; break;
    case SharedRefusal::Why::kFolder:
    case SharedRefusal::Why::kNotRegular: judged.what = Judged::What::kNotRegular; break;
    case SharedRefusal::Why::kTooLarge: judged.what = Judged::What::kTooLarge; break;
    case SharedRefusal::Why::kDenied:
    case SharedRefusal::Why::kFailed: judged.what = Judged::What::kFailed; break;
  }
  return judged;
}

}  // namespace

Judged judge(FileSystem& files, const OutboundUnit& unit, const std::string& name, JudgeRead read) {
  const OutboundFolder& folder = unit.folder;
  Judged judged;
  if (read == JudgeRead::kOpen) {
    const SharedOpen opened = open_shared(files, folder.handle, folder.path, name, OpenMode::kRead);
    if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&opened)) {
      return refused_as(*refused, unit, name);
    }
    judged.status = std::get<SharedFile>(opened).status;
  } else {
    SharedRead opened =
        read_shared(files, folder.handle, folder.path, name,
                    read == JudgeRead::kFlag ? kLargestFlag : kLargestRead, ReadBound::kWhole);
    if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&opened)) {
      return refused_as(*refused, unit, name);
    }
    SharedBytes& shared = std::get<SharedBytes>(opened);
    judged.status = shared.status;
    judged.bytes = std::move(shared.bytes);
  }
  judged.what = Judged::What::kRegular;
  return judged;
}

Judged judge_entry(FileSystem& files, const OutboundUnit& unit, const std::string& name) {
  const SharedName named = judge_name(files, unit.folder.handle, name);
  if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&named)) {
    return refused_as(*refused, unit, name);
  }
  return Judged{Judged::What::kRegular, std::get<FileStatus>(named), {}};
}

std::optional<NodeSkip> refusal_of(const std::string& name, const Judged& judged) {
  switch (judged.what) {
    case Judged::What::kRegular: return std::nullopt;
    case Judged::What::kLink: return NodeSkip{name, Skip::kSymbolicLink};
    case Judged::What::kNotRegular: return NodeSkip{name, Skip::kNotRegular};
    case Judged::What::kTooLarge: return NodeSkip{name, Skip::kTooLarge};
    case Judged::What::kGone:
    case Judged::What::kFailed: break;
  }
  return NodeSkip{name, Skip::kWriteFailed};
}

std::variant<std::vector<Planned>, NodeSkip> look_at_files(FileSystem& files,
                                                           const OutboundUnit& unit,
                                                           std::vector<Planned> planned) {
  // Each target by kind and flavour: the name its bytes are under now (its own, or that of the
  // file an earlier move of this node gives its name), and those bytes once read.
  struct Target {
    std::string name;
    std::optional<std::string> bytes;
  };
  std::map<std::pair<FileKind, OutboundFlavour>, Target> targets;
  for (const UnitName& entry : unit.names) {
    if (const std::optional<OutboundFileName>& n = entry.file) {
      targets.emplace(std::make_pair(n->kind, n->flavour), Target{entry.name, std::nullopt});
    }
  }
  for (Planned& p : planned) {
    const bool packet = p.kind == FileKind::kPacket;
    const auto target = targets.find({p.kind, p.to});
    const bool merge = target != targets.end();
    // A packet that only gets a new name is never opened: what its name is decides.
    const Judged source = merge || !packet ? judge(files, unit, p.source, JudgeRead::kWhole)
                                           : judge_entry(files, unit, p.source);
    if (std::optional<NodeSkip> refused = refusal_of(p.source, source)) return *refused;
    p.bytes = source.status.size;
    if (!packet) p.listed = static_cast<int64_t>(parse_flow_file(source.bytes).lines.size());
    if (!merge) {
      targets.emplace(std::make_pair(p.kind, p.to), Target{p.source, std::nullopt});
      continue;
    }
    Target& into = target->second;
    if (!packet) {
      // The flow file merged into is read when the merge is made; what its name stands for is
      // judged here, so that a dry run refuses the node as the change would, and so is its size.
      if (into.bytes) continue;
      const Judged judged = judge_entry(files, unit, into.name);
      if (std::optional<NodeSkip> refused = refusal_of(into.name, judged)) return *refused;
      if (judged.status.size > kLargestRead) return NodeSkip{into.name, Skip::kTooLarge};
      continue;
    }
    if (!into.bytes) {
      const Judged judged = judge(files, unit, into.name, JudgeRead::kWhole);
      if (std::optional<NodeSkip> refused = refusal_of(into.name, judged)) return *refused;
      into.bytes = judged.bytes;
    }
    const std::variant<MergePlan, MergeRefusal> plan = plan_packet_merge(*into.bytes, source.bytes);
    if (const MergeRefusal* refused = std::get_if<MergeRefusal>(&plan)) {
      return NodeSkip{*refused == MergeRefusal::kTarget ? into.name : p.source,
                      Skip::kMalformedPacket};
    }
    const MergePlan& merged = std::get<MergePlan>(plan);
    into.bytes->resize(merged.at);
    into.bytes->append(merged.appended);
  }
  return planned;
}

void throw_if_critical_in(SysErr err, DosCall call, const OutboundUnit& unit,
                          const std::string& name) {
  if (err == SysErr::kNone) return;
  throw_if_critical(err, call, Stage::kScan,
                    OutboundFile{unit.domain.outbound(), unit.folder.path + name});
}

bool said_unread_folders(Output& out, const OutboundWalk& walk, const OutboundPlaces& places) {
  const bool none = walk.folder_error != SysErr::kNone;
  for (const UnopenedPlace& unopened : walk.unopened) {
    const std::string& folder = places[unopened.index].folder;
    throw_if_critical(unopened.why, DosCall::kSearch, Stage::kScan, OutboundFile{folder, folder});
    if (unopened.why != SysErr::kNoEntry || (none && &unopened == &walk.unopened.front())) {
      // No folder read at all ends the store's scan or the listing; one of several, a warning.
      out.diagnostic(texts::outbound_unreadable(folder, unopened.why),
                     none ? LogLevel::kError : LogLevel::kWarning);
    }
  }
  if (none) return false;
  for (const auto& [folder, why] : walk.passed_over) {
    out.diagnostic(texts::outbound_folder_passed_over(folder, why));
  }
  return true;
}

}  // namespace novra
