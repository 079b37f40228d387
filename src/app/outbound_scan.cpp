// The outbound store. A turn per node (or point) in the order of the addresses: the decision for
// each of its packets and flow files, a look at every file a change would touch, the node's busy
// flag, then one recorded step per file:
//
//   move   S -> T          one rename that never replaces (T appeared meanwhile: a merge)
//   merge  S into T (L)    S renamed to S.novra (hidden: no outbound name, so never sent),
//                          its messages or new lines appended to T at L, S.novra removed
//
// The flag records each step before it begins, so a run that finds the flag of a NOVRA that was
// killed knows what to finish: a hidden file is appended unless T already holds it whole, a
// partial append is cut back first, a second name left by a link-and-remove rename is removed.
// Whatever state a kill leaves is safe for the mailer to send as it is: no message is in two
// files it sends.
#include "app/outbound_scan.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "app/busy_flag_hold.h"
#include "app/held_signals.h"
#include "app/lock_wait.h"
#include "app/outbound_files.h"
#include "app/outbound_look.h"
#include "app/outbound_walk.h"
#include "app/scan.h"
#include "app/texts.h"
#include "base/failure.h"
#include "bso/busy_flag.h"
#include "bso/flavour_change.h"
#include "bso/merge.h"
#include "bso/outbound_name.h"
#include "dos/dos_errors.h"
#include "platform/open_file.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

// Whether a node's turn goes on after a step, or stopped there (its skip line said).
enum class AfterStep { kGoOn, kStopped };

// How a node's turn ends: over, or to be taken again with the node listed afresh.
enum class TurnEnd : uint8_t { kOver, kAfresh };

class OutboundScan : public Store {
 public:
  OutboundScan(const Platform& platform, Output& out, ScanReport& report,
               const OutboundStore& store)
      : clock_(platform.clock),
        out_(out),
        busy_wait_seconds_(store.busy_wait_seconds),
        files_(platform.files),
        signals_(platform.signals),
        processes_(platform.processes),
        report_(report),
        places_(store.places),
        pid_(platform.processes.own_id()) {}

  Opening open() override {
    walk_.emplace(files_, places_);
    // A network's folder that is missing has no mail yet, and is said only when no other could
    // be read either.
    const bool none = walk_->folder_error != SysErr::kNone;
    for (const UnopenedPlace& unopened : walk_->unopened) {
      const std::string& folder = places_[unopened.index].folder;
      outbound_ = folder;
      critical(unopened.why, DosCall::kSearch, folder);
      if (unopened.why != SysErr::kNoEntry || (none && &unopened == &walk_->unopened.front())) {
        // No folder read at all ends the store's scan; one of several, a warning.
        out_.diagnostic(texts::outbound_unreadable(folder, unopened.why),
                        none ? LogLevel::kError : LogLevel::kWarning);
      }
    }
    if (none) return Opening::kUnusable;
    for (const auto& [folder, why] : walk_->passed_over) {
      out_.diagnostic(texts::outbound_folder_passed_over(folder, why));
    }
    // The private files of runs that were killed. This run has made none yet: one of its own id
    // is a predecessor's of the same id.
    for (const OutboundTemp& temp : walk_->temp_files) {
      if (!report_.dry_run() && (temp.owner == pid_ || !processes_.alive(temp.owner))) {
        (void)files_.remove_in(temp.folder, temp.name);
      }
    }
    next_ = walk_->units.begin();
    return Opening::kOpened;
  }

  // The nodes in the order of their addresses.
  bool find() override {
    if (next_ == walk_->units.end()) return false;
    unit_ = &(next_++)->second;
    return true;
  }

  // A node's names were read with the walk's listing.
  bool read() override { return true; }

  // A node's line is kept with the rest rather than written out at once: a console write per
  // node costs an outbound of many nodes more than its renames. Each line still follows its
  // node's change, and a run killed loses at most the lines still kept, never a change; a signal
  // held during a change lets the kept lines out before it ends the run.
  void decide() override {
    out_.keep_report_lines(true);
    outbound_ = unit_->domain.outbound();
    take_turn(*unit_);
  }

  Writes write_kept() override {
    out_.keep_report_lines(false);
    return Writes::kDone;
  }

 private:
  std::optional<std::string> existing(const OutboundUnit& unit, FileKind kind,
                                      OutboundFlavour flavour) const {
    for (const UnitName& entry : unit.names) {
      const std::optional<OutboundFileName>& n = entry.file;
      if (n && n->kind == kind && n->flavour == flavour) return entry.name;
    }
    return std::nullopt;
  }

  // What the decision asks of each packet and flow file of the node.
  std::vector<Planned> plan(const OutboundUnit& unit, std::string_view address) {
    std::vector<Planned> planned;
    const Destination to = unit.destination();
    for (const UnitName& entry : unit.names) {
      const std::optional<OutboundFileName>& n = entry.file;
      if (!n) continue;
      const std::optional<MailState> state = mail_state_of(n->kind, n->flavour);
      if (!state) continue;
      const std::optional<Flavour> flavour = report_.flavour(address, to, *state);
      if (!flavour) continue;
      const OutboundFlavour after = outbound_flavour(*flavour);
      if (after == n->flavour) continue;
      planned.push_back({entry.name, n->kind, n->flavour, after, 0, 0});
    }
    // Merged in the same order whatever order the folder lists them in.
    std::sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) {
      return std::tie(a.kind, a.from, a.source) < std::tie(b.kind, b.from, b.source);
    });
    return planned;
  }

  // The node's names as its folder lists them now.
  bool relist(OutboundUnit& unit) {
    std::optional<std::vector<UnitName>> names = names_now(files_, unit);
    if (!names) return false;
    unit.names = std::move(*names);
    return true;
  }

  // With --busy-wait: true once every one of these flags of another program is gone, waited
  // for once a clock tick for at most that long.
  bool busy_flags_gone(const OutboundUnit& unit, const std::string& address,
                       const std::vector<std::string>& flags) {
    if (busy_wait_seconds_ <= 0) return false;
    const std::string& first_flag = flags.front();
    const LockWait waited = wait_for_lock(
        clock_, out_, busy_wait_seconds_,
        {texts::node_busy_waiting(address, first_flag, busy_wait_seconds_), "", std::nullopt}, [&] {
          for (const std::string& flag : flags) {
            const Result<FileStatus> st = files_.stat_in(unit.folder.handle, flag);
            // A flag still there, or one that cannot be looked at, still stands.
            if (st.ok() || st.err() != SysErr::kNoEntry) return LockWait{LockWait::Outcome::kBusy};
          }
          return LockWait{LockWait::Outcome::kHeld};
        });
    return waited.outcome == LockWait::Outcome::kHeld;
  }

  // One node's turn; taken once more, the node listed afresh, where another program's flags
  // went within --busy-wait.
  void take_turn(OutboundUnit& unit) {
    bool waited = false;
    while (one_turn(unit, waited) == TurnEnd::kAfresh) waited = true;
  }

  // Who has the node, the decision for its files, the look at them, its flag, what a dead run
  // left, then its files one step each.
  TurnEnd one_turn(OutboundUnit& unit, bool waited) {
    const std::string address = unit.address();
    std::vector<Planned> planned = plan(unit, address);
    const Holder holder = holder_of(files_, processes_, pid_, unit);
    if (holder.distrust) {
      // Another's flag in NOVRA's form: left alone as any other program's.
      out_.diagnostic(texts::flag_not_taken_over(address, holder.name, *holder.distrust));
    }
    switch (holder.kind) {
      case Holder::Kind::kBusy:
        if (planned.empty()) return TurnEnd::kOver;
        return left_busy(unit, address, flags_first(unit, holder.name), waited);
      case Holder::Kind::kDistrusted:
        if (!planned.empty()) report_.skip_node(address, holder.name, Skip::kBusy);
        return TurnEnd::kOver;
      case Holder::Kind::kLeftover:
        report_.skip_node(address, holder.name, Skip::kLeftover);
        return TurnEnd::kOver;
      case Holder::Kind::kFree:
        if (planned.empty()) return TurnEnd::kOver;
        break;
      case Holder::Kind::kDeadRun: break;
    }
    const bool dead = holder.kind == Holder::Kind::kDeadRun;
    // A dead run's files are looked at once its step is complete.
    if (!dead || report_.dry_run()) {
      std::optional<std::vector<Planned>> looked = checked(unit, std::move(planned), address);
      if (!looked) return TurnEnd::kOver;
      planned = std::move(*looked);
    }
    if (report_.dry_run()) {
      if (!planned.empty()) report_.node_changed(change_of(address, planned));
      return TurnEnd::kOver;
    }

    std::optional<HeldSignals> held(std::in_place, signals_, out_);
    BusyFlagHold flag(files_, pid_);
    if (const std::optional<NodeSkip> refused = flag.take_for(unit, holder)) {
      report_.skip_node(address, refused->name, refused->why);
      return TurnEnd::kOver;
    }
    if (const std::optional<TurnEnd> left = left_to_another(unit, flag, held, address, waited)) {
      return *left;
    }
    if (dead) {
      if (!complete_dead_run(unit, holder.dead, flag, address)) return TurnEnd::kOver;
      std::optional<std::vector<Planned>> looked = checked(unit, plan(unit, address), address);
      if (!looked || looked->empty()) return TurnEnd::kOver;
      planned = std::move(*looked);
    }
    change_files(unit, planned, flag, address);
    return TurnEnd::kOver;
  }

  // A node another program has: with --busy-wait, looked at afresh once its flags went (the
  // mailer may have sent the node's files meanwhile); else its skip line.
  TurnEnd left_busy(OutboundUnit& unit, const std::string& address,
                    const std::vector<std::string>& flags, bool waited) {
    if (!waited && busy_flags_gone(unit, address, flags) && relist(unit)) return TurnEnd::kAfresh;
    report_.skip_node(address, flags.front(), Skip::kBusy);
    return TurnEnd::kOver;
  }

  // What a dead run left, completed under its flag: its step, then the claimed flags of runs
  // that no longer run; the node is then listed afresh. False when the turn stops there.
  bool complete_dead_run(OutboundUnit& unit, const DeadRun& dead, BusyFlagHold& flag,
                         const std::string& address) {
    if (dead.step && finish_step(unit, *dead.step, flag, address) == AfterStep::kStopped) return false;
    if (!relist(unit)) return false;
    remove_dead_claims(files_, processes_, pid_, unit);
    return true;
  }

  // Each planned file to its new flavour, a recorded step each; the flag removed once all are
  // done; the node's line for those that were.
  void change_files(OutboundUnit& unit, const std::vector<Planned>& planned, BusyFlagHold& flag,
                    const std::string& address) {
    std::vector<Planned> done;
    for (const Planned& p : planned) {
      if (change_one(unit, p, flag, address) == AfterStep::kStopped) {
        if (!done.empty()) report_.node_changed(change_of(address, done));
        return;
      }
      done.push_back(p);
    }
    flag.release();
    report_.node_changed(change_of(address, done));
  }

  // With this run's flag in place, another program's flag (see BusyFlagHold::other_flags) leaves
  // the node to it, as one the listing found (waited for with --busy-wait, the signals let
  // through first), this run's flag gone, or kept where it records a step not over, for the
  // next run to finish. Nothing when the node was not left.
  std::optional<TurnEnd> left_to_another(OutboundUnit& unit, BusyFlagHold& flag,
                                         std::optional<HeldSignals>& held,
                                         const std::string& address, bool waited) {
    const std::vector<std::string> others = flag.other_flags(unit);
    if (others.empty()) return std::nullopt;
    flag.leave();
    held.reset();
    return left_busy(unit, address, others, waited);
  }

  // The planned files looked at (see look_at_files), with their bytes and lines; none, with the
  // node's skip line, where a file leaves the node as it is.
  std::optional<std::vector<Planned>> checked(const OutboundUnit& unit,
                                              std::vector<Planned> planned,
                                              const std::string& address) {
    std::variant<std::vector<Planned>, NodeSkip> looked =
        look_at_files(files_, unit, std::move(planned));
    if (const NodeSkip* skip = std::get_if<NodeSkip>(&looked)) {
      report_.skip_node(address, skip->name, skip->why);
      return std::nullopt;
    }
    return std::move(std::get<std::vector<Planned>>(looked));
  }

  // True for a regular file; else false, with the node's skip line.
  bool usable(const std::string& address, const std::string& name, const Judged& judged) {
    const std::optional<NodeSkip> refused = refusal_of(name, judged);
    if (refused) report_.skip_node(address, refused->name, refused->why);
    return !refused;
  }

  texts::NodeChange change_of(const std::string& address, const std::vector<Planned>& done) {
    texts::NodeChange change;
    change.address = address;
    std::vector<OutboundFlavour> from;
    for (const Planned& p : done) {
      if (std::find(from.begin(), from.end(), p.from) == from.end()) from.push_back(p.from);
      change.to = std::string(flavour_name(p.to));
      if (p.kind == FileKind::kPacket) {
        ++change.packets;
        change.packet_bytes += p.bytes;
      } else {
        change.listed_files += p.listed;
      }
    }
    std::sort(from.begin(), from.end());
    for (const OutboundFlavour f : from) {
      if (!change.from.empty()) change.from += ", ";
      change.from += flavour_name(f);
    }
    return change;
  }

  // One file to its new flavour: a move, or a merge where the target exists.
  AfterStep change_one(OutboundUnit& unit, const Planned& p, BusyFlagHold& flag, const std::string& address) {
    const std::optional<std::string> present = existing(unit, p.kind, p.to);
    const std::string target = present ? *present : unit.own_name(p.kind, p.to);
    AfterStep went = AfterStep::kGoOn;
    if (present) {
      went = merge(unit, p.kind, p.source, target, flag, address);
    } else {
      if (!record(unit, flag, MoveStep{StepKind::kMove, p.source, target, 0}, address, p.source)) {
        return AfterStep::kStopped;
      }
      const SysErr moved = files_.rename_new_in(unit.folder.handle, p.source, target);
      if (moved == SysErr::kExists) {
        went = merge(unit, p.kind, p.source, target, flag, address);
      } else if (moved != SysErr::kNone && moved != SysErr::kNoEntry) {
        critical(moved, DosCall::kWrite, unit.folder, p.source);
        report_.skip_node(address, p.source, Skip::kWriteFailed);
        return AfterStep::kStopped;
      }
    }
    if (went == AfterStep::kStopped) return went;
    flag.step_done();
    // The node's names as they are now.
    std::erase_if(unit.names, [&](const UnitName& e) { return e.name == p.source; });
    if (!present) unit.names.push_back({target, OutboundFileName{p.kind, p.to}});
    return AfterStep::kGoOn;
  }

  bool record(const OutboundUnit& unit, BusyFlagHold& flag, const MoveStep& step, const std::string& address,
              const std::string& name) {
    const Written written = flag.record(step);
    if (written.whole) return true;
    critical(written.err, DosCall::kWrite, unit.folder, flag.name());
    report_.skip_node(address, name, Skip::kWriteFailed);
    return false;
  }

  // S into T: recorded with T's length, S hidden, then appended and removed.
  AfterStep merge(const OutboundUnit& unit, FileKind kind, const std::string& source, const std::string& target,
             BusyFlagHold& flag, const std::string& address) {
    const Judged into = judge(files_, unit, target, JudgeRead::kOpen);
    if (!usable(address, target, into)) return AfterStep::kStopped;
    const StepKind step_kind = kind == FileKind::kPacket ? StepKind::kMergePacket : StepKind::kMergeFlow;
    const MoveStep step{step_kind, source, target, static_cast<uint64_t>(into.status.size)};
    if (!record(unit, flag, step, address, source)) return AfterStep::kStopped;
    const SysErr hidden =
        files_.rename_new_in(unit.folder.handle, source, source + std::string(kOutboundHidden));
    if (hidden != SysErr::kNone) {
      critical(hidden, DosCall::kWrite, unit.folder, source);
      report_.skip_node(address, source + std::string(kOutboundHidden),
                        hidden == SysErr::kExists ? Skip::kLeftover : Skip::kWriteFailed);
      return AfterStep::kStopped;
    }
    return complete_merge(unit, step, flag, address);
  }

  // What a step that a dead run recorded needs to be over.
  AfterStep finish_step(const OutboundUnit& unit, const MoveStep& step, BusyFlagHold& flag,
                   const std::string& address) {
    if (step.kind == StepKind::kMove) {
      // A rename made as a link and a removal may have stopped between them.
      const Judged source = judge(files_, unit, step.source, JudgeRead::kOpen);
      const Judged target = judge(files_, unit, step.target, JudgeRead::kOpen);
      if (source.what == Judged::What::kRegular && target.what == Judged::What::kRegular &&
          source.status.device == target.status.device &&
          source.status.identity == target.status.identity) {
        (void)files_.remove_in(unit.folder.handle, step.source);
      }
      flag.step_done();
      return AfterStep::kGoOn;
    }
    const Judged hidden =
        judge(files_, unit, step.source + std::string(kOutboundHidden), JudgeRead::kOpen);
    if (hidden.what == Judged::What::kGone) {
      // Never hidden, or merged and removed: nothing of the step is left to do.
      flag.step_done();
      return AfterStep::kGoOn;
    }
    return complete_merge(unit, step, flag, address);
  }

  // The hidden file H appended to the target: done already when the target holds all of it
  // after its length before the merge; cut back to that first when it holds a part. A target
  // that changed otherwise gets nothing, and H its name back.
  AfterStep complete_merge(const OutboundUnit& unit, const MoveStep& step, BusyFlagHold& flag,
                      const std::string& address) {
    const std::string hidden = step.source + std::string(kOutboundHidden);
    const bool packet = step.kind == StepKind::kMergePacket;
    // The target could not be put back as it was: the flag is kept, and says what the next run
    // is to finish.
    const auto stop = [&] {
      flag.keep();
      report_.skip_node(address, step.target, Skip::kWriteFailed);
      return AfterStep::kStopped;
    };
    const Judged h = judge(files_, unit, hidden, JudgeRead::kWhole);
    if (h.what != Judged::What::kRegular) {
      return give_back(unit, step, address,
                       h.what == Judged::What::kTooLarge ? Skip::kTooLarge : Skip::kWriteFailed);
    }
    SharedOpen into = open_shared(files_, unit.folder.handle, unit.folder.path, step.target,
                                  OpenMode::kReadWrite);
    if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&into)) {
      critical(refused->err, dos_call_of(refused->call), unit.folder, step.target);
      return give_back(unit, step, address, Skip::kWriteFailed);
    }
    OpenFile& target = std::get<SharedFile>(into).file;
    const int64_t target_size = std::get<SharedFile>(into).status.size;
    if (target_size > kLargestMergeTarget) {
      return give_back(unit, step, address, Skip::kTooLarge);
    }
    const Result<std::string> t = read_from_start(files_, target.handle(), target_size);
    critical(t.err(), DosCall::kRead, unit.folder, step.target);
    if (!t.ok()) return give_back(unit, step, address, Skip::kWriteFailed);

    const uint64_t length = step.target_length;
    if (t->size() < length) return give_back(unit, step, address, Skip::kChangedMeanwhile);
    const std::variant<MergePlan, MergeRefusal> planned =
        packet ? plan_packet_merge_into(length, h.bytes)
               : plan_flow_merge_into(std::string_view(*t).substr(0, length), h.bytes);
    if (const MergeRefusal* refused = std::get_if<MergeRefusal>(&planned)) {
      return give_back(unit, step, address,
                       *refused == MergeRefusal::kTarget ? Skip::kChangedMeanwhile
                                                         : Skip::kMalformedPacket);
    }
    const MergePlan& plan = std::get<MergePlan>(planned);
    const MergeProgress progress = merge_progress(plan, *t);
    if (progress == MergeProgress::kChanged) {
      return give_back(unit, step, address, Skip::kChangedMeanwhile);
    }
    if (progress != MergeProgress::kWhole) {
      if (progress == MergeProgress::kPart && !cut_back(target.handle(), plan)) return stop();
      const Written written =
          write_whole(files_, target.handle(), static_cast<int64_t>(plan.at), plan.appended);
      critical(written.err, DosCall::kWrite, unit.folder, step.target);
      if (!written.whole) {
        if (!cut_back(target.handle(), plan)) return stop();
        return give_back(unit, step, address, Skip::kWriteFailed);
      }
    }
    const SysErr closed = target.close();
    critical(closed, DosCall::kWrite, unit.folder, step.target);
    const SysErr removed = files_.remove_in(unit.folder.handle, hidden);
    if (closed != SysErr::kNone || (removed != SysErr::kNone && removed != SysErr::kNoEntry)) {
      return stop();
    }
    flag.step_done();
    return AfterStep::kGoOn;
  }

  // The target back to its bytes before the merge: a packet with its terminator again. A
  // packet's messages went over its final 0x0000, two bytes before the recorded length, so it is
  // cut to that length (never shorter) and the terminator written over the first two appended
  // bytes: killed between the two or halfway through the write, the target is still the
  // recorded length and holds a part of the append (a message begins 0x0002), which the next
  // run cuts back again.
  bool cut_back(int handle, const MergePlan& plan) {
    if (files_.truncate(handle, static_cast<int64_t>(plan.target_length())) != SysErr::kNone) {
      return false;
    }
    if (plan.replaced.empty()) return true;
    return write_whole(files_, handle, static_cast<int64_t>(plan.at), plan.replaced).whole;
  }

  // The hidden file gets its name back; the node's skip line says why the merge did not happen.
  AfterStep give_back(const OutboundUnit& unit, const MoveStep& step, const std::string& address, Skip why) {
    const std::string hidden = step.source + std::string(kOutboundHidden);
    const SysErr back = files_.rename_new_in(unit.folder.handle, hidden, step.source);
    report_.skip_node(address, back == SysErr::kNone ? step.source : hidden,
                      back == SysErr::kNone ? why : Skip::kLeftover);
    return AfterStep::kStopped;
  }

  // A critical error of a call on a file of the outbound ends the run, as every store's does;
  // the report's diagnostic names the outbound and the file.
  void critical(SysErr err, DosCall call, const std::string& path) const {
    if (err == SysErr::kNone) return;
    throw_if_critical(err, call, Stage::kScan, OutboundFile{outbound_, path});
  }
  void critical(SysErr err, DosCall call, const OutboundFolder& folder,
                const std::string& name) const {
    if (err == SysErr::kNone) return;
    critical(err, call, folder.path + name);
  }

  Clock& clock_;
  Output& out_;
  std::string outbound_;  // the folder of the network in turn, as the run names it
  int busy_wait_seconds_;
  FileSystem& files_;
  Signals& signals_;
  Processes& processes_;
  ScanReport& report_;
  const OutboundPlaces& places_;
  uint32_t pid_;
  std::optional<OutboundWalk> walk_;
  OutboundUnits::iterator next_;  // the node after the one whose turn it is
  OutboundUnit* unit_ = nullptr;  // the node whose turn it is
};

}  // namespace

ScanResult scan_outbound(const Platform& platform, Output& out, const OutboundStore& outbound,
                         const Selection& selection, const ScanSettings& settings) {
  ScanReport report(out, selection, settings, ScanReport::Units::kNodes);
  OutboundScan store(platform, out, report, outbound);
  return scan(store, report);
}

}  // namespace novra
