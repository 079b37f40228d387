// The outbound store. A turn per node (or point) in the order of the addresses: the decision for
// each of its packets and flow files, who holds the node, the look at every file a change would
// touch, the node's busy flag, a dead run's step completed, then one recorded step per file.
// Each step is a room's of its own (who holds the node and the flag: busy_flag_hold.h; the look:
// outbound_look.h; the moves and merges: outbound_steps.h); the turn says what they give back.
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
#include "app/outbound_look.h"
#include "app/outbound_steps.h"
#include "app/outbound_walk.h"
#include "app/scan.h"
#include "app/texts.h"
#include "base/failure.h"
#include "bso/flavour_change.h"
#include "bso/outbound_name.h"
#include "dos/dos_errors.h"

namespace novra {
namespace {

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
    if (!said_unread_folders(out_, *walk_, places_)) return Opening::kUnusable;
    // The private files of runs that were killed. This run has made none yet: one of its own id
    // is a predecessor's of the same id.
    for (const OutboundTemp& temp : walk_->temp_files) {
      if (!report_.dry_run() && run_stopped(processes_, pid_, temp.owner)) {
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
    take_turn(*unit_);
  }

  Writes write_kept() override {
    out_.keep_report_lines(false);
    return Writes::kDone;
  }

 private:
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

  // One node's turn; taken once more, the node listed afresh, where another program's flags
  // went within --busy-wait.
  void take_turn(OutboundUnit& unit) {
    bool waited = false;
    while (one_turn(unit, waited) == TurnEnd::kAfresh) waited = true;
  }

  // The decision for the node's files, who has the node, the look at its files; then, but in a
  // dry run, its files changed under its flag.
  TurnEnd one_turn(OutboundUnit& unit, bool waited) {
    const std::string address = unit.address();
    std::vector<Planned> planned = plan(unit, address);
    const Holder holder = holder_of(files_, processes_, pid_, unit);
    if (const std::optional<TurnEnd> left = left_to_holder(unit, holder, planned, address, waited)) {
      return *left;
    }
    const bool dead = holder.kind == Holder::Kind::kDeadRun;
    // A dead run's files are looked at once its step is complete.
    if (!dead || report_.dry_run()) {
      std::optional<std::vector<Planned>> looked = looked_at(unit, std::move(planned), address);
      if (!looked) return TurnEnd::kOver;
      planned = std::move(*looked);
    }
    if (report_.dry_run()) {
      if (!planned.empty()) report_.node_changed(change_of(address, planned));
      return TurnEnd::kOver;
    }
    return changed_under_flag(unit, holder, std::move(planned), address, waited);
  }

  // A node that someone else has, or nothing to change on a free one: how its turn ends there.
  // Nothing when the turn goes on: the node is free, or a dead run's.
  std::optional<TurnEnd> left_to_holder(OutboundUnit& unit, const Holder& holder,
                                        const std::vector<Planned>& planned,
                                        const std::string& address, bool waited) {
    if (holder.distrust) {
      // Another's flag in NOVRA's form: left alone as any other program's.
      out_.diagnostic(texts::flag_not_taken_over(address, holder.name, *holder.distrust));
    }
    switch (holder.kind) {
      case Holder::Kind::kBusy:
        if (planned.empty()) return TurnEnd::kOver;
        return left_busy(unit, address, holder.flags, waited);
      case Holder::Kind::kDistrusted:
        if (!planned.empty()) report_.skip_node(address, holder.name, Skip::kBusy);
        return TurnEnd::kOver;
      case Holder::Kind::kLeftover:
        report_.skip_node(address, holder.name, Skip::kLeftover);
        return TurnEnd::kOver;
      case Holder::Kind::kFree:
        if (planned.empty()) return TurnEnd::kOver;
        return std::nullopt;
      case Holder::Kind::kDeadRun: return std::nullopt;
    }
    return std::nullopt;
  }

  // With the signals held: the node's flag, the node left to a program whose flag came since
  // the listing, what a dead run left completed (the node planned and looked at afresh after
  // it), then its files one step each and the node's line.
  TurnEnd changed_under_flag(OutboundUnit& unit, const Holder& holder,
                             std::vector<Planned> planned, const std::string& address,
                             bool waited) {
    std::optional<HeldSignals> held(std::in_place, signals_, out_);
    BusyFlagHold flag(files_, pid_);
    if (!went_on(address, flag.take_for(unit, holder))) return TurnEnd::kOver;
    if (const std::optional<TurnEnd> left = left_to_another(unit, flag, held, address, waited)) {
      return *left;
    }
    if (holder.kind == Holder::Kind::kDeadRun) {
      if (!complete_dead_run(unit, holder.dead, flag, address)) return TurnEnd::kOver;
      std::optional<std::vector<Planned>> looked = looked_at(unit, plan(unit, address), address);
      if (!looked || looked->empty()) return TurnEnd::kOver;
      planned = std::move(*looked);
    }
    const FilesChanged changed = change_files(files_, unit, planned, flag);
    if (changed.stopped) report_.skip_node(address, changed.stopped->name, changed.stopped->why);
    // The node's line for the files changed before a stop; none where the first one stopped.
    if (!changed.stopped || !changed.done.empty()) {
      report_.node_changed(change_of(address, changed.done));
    }
    return TurnEnd::kOver;
  }

  // True when a step of the turn went on; else false, with the node's skip line.
  bool went_on(const std::string& address, const std::optional<NodeSkip>& stopped) {
    if (!stopped) return true;
    report_.skip_node(address, stopped->name, stopped->why);
    return false;
  }

  // The planned files looked at, with their bytes and lines; none, with the node's skip line,
  // where a file leaves the node as it is.
  std::optional<std::vector<Planned>> looked_at(const OutboundUnit& unit,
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

  // The node's names as its folder lists them now.
  bool relist(OutboundUnit& unit) {
    std::optional<std::vector<UnitName>> names = names_now(files_, unit);
    if (!names) return false;
    unit.names = std::move(*names);
    return true;
  }

  // A node another program has: with --busy-wait, looked at afresh once its flags went (the
  // mailer may have sent the node's files meanwhile); else its skip line.
  TurnEnd left_busy(OutboundUnit& unit, const std::string& address,
                    const std::vector<std::string>& flags, bool waited) {
    if (!waited && busy_flags_gone(unit, address, flags) && relist(unit)) return TurnEnd::kAfresh;
    report_.skip_node(address, flags.front(), Skip::kBusy);
    return TurnEnd::kOver;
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

  // What a dead run left, completed under its flag: its step; then, the node listed afresh, the
  // claimed flags of runs that no longer run removed. False when the turn stops there.
  bool complete_dead_run(OutboundUnit& unit, const DeadRun& dead, BusyFlagHold& flag,
                         const std::string& address) {
    if (dead.step && !went_on(address, finish_step(files_, unit, *dead.step, flag))) return false;
    if (!relist(unit)) return false;
    remove_dead_claims(files_, processes_, pid_, unit);
    return true;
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

  Clock& clock_;
  Output& out_;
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
