// What a scan says and counts, whatever store it walks: the decision for one message, its
// report line or skip line, the progress text, the notice and the switch conflict at the first
// message examined, the unknown-zone diagnostic, and the totals. A store (the folder of *.MSG
// files in scan.cpp) finds and reads its messages and hands each one's number, destination and
// state to a ScanReport; it writes what the decision asks for in its own bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/output.h"
#include "app/summary.h"
#include "app/texts.h"
#include "cli/command_line.h"
#include "mail/destination.h"
#include "mail/flavour.h"
#include "platform/platform.h"

namespace novra {

/// How a scan goes about its work, beside the DOS command line.
struct ScanSettings {
  bool dry_run = false;                 // decide and report, but open nothing for writing
  std::optional<std::string> own_zone;  // for messages whose zone the store does not know
  bool name_passed_over = false;        // the count of messages passed over names them (the
                                        // skip lines are not shown: --quiet)
  int lock_wait_seconds = 60;           // how long a store waits for the lock of its files
  /// The networks binkd's configuration names: the other names of each for the address
  /// arguments' domains, and the network of a destination whose store tells none (by its zone).
  Networks networks;
};

struct ScanResult {
  enum class End {
    kCompleted,       // "** No Files **" or "End of Scan " was printed
    kSwitchConflict,  // "Switch conflict" was printed at the first message examined
    kLockBusy,        // the store's lock was not had in time: nothing was written
    kLockFailed,      // the store's lock could not be taken at all: nothing was written
  };
  End end = End::kCompleted;
  Totals totals;
  bool folder_missing = false;  // the store's folder or files do not exist, are no folder or file,
                                // or cannot be read
  bool write_error = false;     // a write that tells other programs of the changes failed (a JAM
                                // base's ModCounter): the changes are made, but not told
};

/// Why a message is passed over with a skip line ("Skipping #17 DOS Read-Only bit set").
enum class Skip : uint8_t {
  kReadOnly,          // the DOS read-only bit
  kHeaderIncomplete,  // fewer bytes than a header
  kWriteFailed,       // the change did not reach the file: an error, not a note
  kSymbolicLink,
  kNotRegular,
  kBadPointLine,      // a TOPT line that names no point
  kKeptChanging,      // another program changed it at every look
  kReplaced,          // renamed over while being updated
  kNumberMismatch,    // a JAM header whose number is not its index record's
  kSubfieldsTooLong,  // a JAM header with more subfield bytes than NOVRA reads
  // An outbound node's files.
  kBusy,              // another program's busy flag
  kMalformedPacket,   // a packet a merge would take is not well-formed
  kChangedMeanwhile,  // the merge's target changed between the look and the write
  kLeftover,          // a hidden file of a stopped run whose flag is gone
  kTooLarge,          // a packet or flow file larger than NOVRA reads
};

/// The reason text of a skip line, after the number.
std::string_view skip_reason(Skip skip);
/// What a skip line is to the operator: kError for a failed write, kInfo for the rest.
Say skip_severity(Skip skip);

/// What the decision for one message asks for: the flavour it is to have, and the address its
/// report line shows (with the zone of the argument that selected it).
struct Change {
  Flavour flavour;
  std::string address;
};

/// The lines and the totals of one scan, shared by every store.
class ScanReport {
 public:
  /// What a store's units are, for the count of those passed over.
  enum class Units { kMessages, kNodes };

  ScanReport(Output& out, const Selection& selection, const ScanSettings& settings,
             Units units = Units::kMessages)
      : out_(out),
        selection_(selection),
        settings_(settings),
        units_(units),
        patterns_(selection.addresses, settings.networks),
        notice_due_(selection.attach_only) {}

  /// The progress text of a message.
  void progress(std::string_view number);
  /// The same for a number of digits only, which needs no showing (a JAM message number).
  void progress_digits(std::string_view number);
  /// The first message examined prints the file-attach notice under /F; false, after "Switch
  /// conflict", when the switches conflict: the scan ends there.
  [[nodiscard]] bool examine_first();
  /// The decision for a message: whether the address arguments select it, and what flavour it
  /// is to have; none when it is left alone. The first zone left unknown is said once, and so is
  /// the first destination selected without its network told.
  std::optional<Change> decide(std::string_view number, const Destination& to,
                               const MailState& state);
  /// The same decision without the address of its report line, for a store that makes that
  /// line's address itself (or needs none yet).
  std::optional<Flavour> flavour(std::string_view number, const Destination& to,
                                 const MailState& state);
  /// The same on a destination's pieces of text (a store that reads them in place).
  std::optional<Flavour> flavour(std::string_view number, const DestinationView& to,
                                 const MailState& state);
  /// A change the store has made (or, in a dry run, would make): counted, and its report line.
  void changed(std::string_view number, const Change& change);
  /// The same for a store that made the line's address itself (its flavour is the action's).
  void changed(std::string_view number, std::string_view address);
  /// A message passed over with its skip line, counted.
  void skip(std::string_view number, Skip why);
  /// The same with a reason text of the store's (" no destination").
  void skip(std::string_view number, std::string_view reason);
  /// An outbound node changed (or, in a dry run, that would be): counted, and its line.
  void node_changed(const texts::NodeChange& change);
  /// An outbound node passed over, for what its file `file` is: counted, and its skip line.
  void skip_node(std::string_view address, std::string_view file, Skip why);
  /// A message passed over with a diagnostic only, counted.
  void passed_over(std::string_view number, std::string_view diagnostic);
  /// The end of a store that found no message: "** No Files **".
  void no_files();
  /// The end of a store's walk: the last progress text erased, "End of Scan ".
  void end_of_scan();
  /// The end of a walk whose changes were given up: the last progress text erased, no more.
  void abandon();
  /// A store's walk begins again, on files that replaced the ones walked before anything was
  /// changed: what it passes over is counted afresh.
  void start_again();
  /// The count of messages passed over said on standard error, and the scan's result.
  ScanResult finish(ScanResult::End end, bool folder_missing);

  bool dry_run() const { return settings_.dry_run; }

 private:
  /// The match of a message's destination against the address arguments, and the flavour it
  /// is to have: none when they leave it alone or it is not to change.
  struct Selected {
    AddressMatch match;
    std::optional<Flavour> flavour;
  };
  Selected select(std::string_view number, const DestinationView& to, const MailState& state);
  void count_passed_over(std::string_view number);
  void say_zone_unknown(bool zone_unknown, std::string_view number);
  void say_network_unknown(bool network_unknown, std::string_view number);

  Output& out_;
  const Selection& selection_;
  const ScanSettings& settings_;
  Units units_;
  AddressPatterns patterns_;  // the address arguments, looked at once
  bool notice_due_;  // "/F" was given and no message has been examined yet
  bool zone_unknown_said_ = false;
  bool network_unknown_said_ = false;
  Totals totals_;
  std::vector<std::string> passed_over_;  // the numbers of the first messages passed over

};

}  // namespace novra
