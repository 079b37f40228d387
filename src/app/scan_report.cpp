// The lines and totals every store's scan shares.
#include "app/scan_report.h"

#include "app/texts.h"

namespace novra {
namespace {

// A message's number is the start of its file name, which may hold any byte but a control: a
// terminal control in its UTF-8 form is shown escaped (most numbers, and most addresses, need no
// copy).
template <typename Use>
auto with_shown(std::string_view text, Use use) {
  // Text that is printable ASCII, or that needs no escaping, goes to `use` as it came, without a
  // copy. The cheaper-sounding test comes first and settles the common case; `needs_showing` is
  // asked just for the rest.
  if (texts::is_printable_ascii(text) || !texts::needs_showing(text)) return use(text);
  // The escaped copy lives until `use` returns, so `use` may print the view it is given but must
  // not keep it. Both paths hand over a `std::string_view`, which lets one generic lambda serve
  // them.
  const std::string shown = texts::shown(text);
  return use(std::string_view(shown));
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new Skip
// value that was given no text here.
std::string_view skip_reason(Skip skip) {
  switch (skip) {
    case Skip::kReadOnly: return texts::kReadOnly;
    case Skip::kHeaderIncomplete: return texts::kHeaderIncomplete;
    case Skip::kWriteFailed: return texts::kWriteFailed;
    case Skip::kSymbolicLink: return texts::kSymbolicLink;
    case Skip::kNotRegular: return texts::kNotRegular;
    case Skip::kBadPointLine: return texts::kBadPointLine;
    case Skip::kKeptChanging: return texts::kKeptChanging;
    case Skip::kReplaced: return texts::kReplaced;
    case Skip::kNumberMismatch: return texts::kNumberMismatch;
    case Skip::kSubfieldsTooLong: return texts::kSubfieldsTooLong;
    case Skip::kBusy: return texts::kBusy;
    case Skip::kMalformedPacket: return texts::kMalformedPacket;
    case Skip::kChangedMeanwhile: return texts::kChangedMeanwhile;
    case Skip::kLeftover: return texts::kLeftover;
    case Skip::kTooLarge: return texts::kTooLarge;
  }
  // Reached just for a value outside the enumerators; the skip line would then end without a
  // reason.
  return {};
}

Say skip_severity(Skip skip) { return skip == Skip::kWriteFailed ? Say::kError : Say::kSkip; }

void ScanReport::progress(std::string_view number) {
  with_shown(number, [&](std::string_view n) { out_.progress(n); });
}

void ScanReport::progress_digits(std::string_view number) { out_.progress_digits(number); }

// The /F notice comes before the conflict check, so a conflicting run that has /F prints both. The
// notice is due once per report: a walk begun again calls this again and prints no second one,
// while the conflict is tested on each call.
bool ScanReport::examine_first() {
  if (notice_due_) {
    out_.line(Say::kInfo, "");
    out_.line(Say::kInfo, texts::kAttachNotice);
    out_.line(Say::kInfo, "");
  }
  notice_due_ = false;
  if (!selection_.conflicting) return true;
  out_.line(Say::kError, texts::kSwitchConflict);
  return false;
}

// The flavour starts as none and is worked out after a match, so none means either that no
// argument selected the destination or that `decide_flavour` wants no change. What stayed unknown
// is reported before the match is looked at, hence also for a message that is not selected.
ScanReport::Selected ScanReport::select(std::string_view number, const DestinationView& to,
                                        const MailState& state) {
  Selected selected{patterns_.match(to, settings_.own_zone), std::nullopt};
  say_zone_unknown(selected.match.zone_unknown, number);
  say_network_unknown(selected.match.network_unknown, number);
  if (selected.match.selected) {
    selected.flavour = decide_flavour(state, selection_.action, selection_.attach_only);
  }
  return selected;
}

std::optional<Change> ScanReport::decide(std::string_view number, const Destination& to,
                                         const MailState& state) {
  const Selected selected = select(number, view_of(to), state);
  if (!selected.flavour) return std::nullopt;
  const AddressMatch& match = selected.match;
  // A matched zone of "2" puts "2:" before the address text; an empty zone adds nothing, not even
  // the colon.
  return Change{*selected.flavour, (match.zone.empty() ? "" : match.zone + ":") + address_text(to)};
}

std::optional<Flavour> ScanReport::flavour(std::string_view number, const Destination& to,
                                           const MailState& state) {
  return select(number, view_of(to), state).flavour;
}

// Works without `select`, since no address is wanted: `selects` answers yes or no and leaves in
// `unknown` what it could not tell. The flags are therefore read after that call, and before the
// early return. Its diagnostics and its flavour rule must stay in step with `select`.
std::optional<Flavour> ScanReport::flavour(std::string_view number, const DestinationView& to,
                                           const MailState& state) {
  AddressMatch unknown;  // what the selection could not tell
  const bool selected = patterns_.selects(to, settings_.own_zone, unknown);
  if (unknown.zone_unknown) say_zone_unknown(true, number);
  if (unknown.network_unknown) say_network_unknown(true, number);
  if (!selected) return std::nullopt;
  return decide_flavour(state, selection_.action, selection_.attach_only);
}

// The number is escaped here, once the line is known to be due, so callers pass it raw and later
// calls cost no copy.
void ScanReport::say_zone_unknown(bool zone_unknown, std::string_view number) {
  if (zone_unknown && !zone_unknown_said_) {
    zone_unknown_said_ = true;
    out_.diagnostic(texts::zone_unknown(texts::shown(number)));
  }
}

void ScanReport::say_network_unknown(bool network_unknown, std::string_view number) {
  if (network_unknown && !network_unknown_said_) {
    network_unknown_said_ = true;
    const std::string shown = texts::shown(number);
    out_.diagnostic(units_ == Units::kNodes ? texts::node_network_unknown(shown)
                                            : texts::network_unknown(shown));
  }
}

void ScanReport::changed(std::string_view number, const Change& change) {
  changed(number, std::string_view(change.address));
}

// Dry runs count here too, so `modified` then means changes that would have been made; the report
// line carries the dry-run text to tell them apart.
void ScanReport::changed(std::string_view number, std::string_view address) {
  ++totals_.modified;
  const texts::ChangedWords words = texts::changed_words(selection_.action);
  const std::string_view dry_run = settings_.dry_run ? texts::kDryRun : "";
  // Most lines are printable ASCII: told once for both texts, and the line appended as it is.
  if (texts::is_printable_ascii(number) && texts::is_printable_ascii(address)) {
    out_.printable_line(Say::kReport, {words.leading, number, words.joint, address, dry_run});
    return;
  }
  // The two calls are nested so that both escaped copies, where needed, are still alive when the
  // line is put out.
  with_shown(number, [&](std::string_view n) {
    with_shown(address, [&](std::string_view a) {
      out_.line(Say::kReport, {words.leading, n, words.joint, a, dry_run});
    });
  });
}

namespace {

// How many messages passed over the count names; past that it says how many more there were.
constexpr std::size_t kPassedOverNamed = 10;

}  // namespace

// With 13 units passed over and naming on, `skipped` reaches 13 while the list stops at 10, which
// leaves 3 for the count to give as a number. The names are copied because the caller's view need
// not outlive the call.
void ScanReport::count_passed_over(std::string_view number) {
  ++totals_.skipped;
  if (settings_.name_passed_over && passed_over_.size() < kPassedOverNamed) {
    passed_over_.emplace_back(number);
  }
}

void ScanReport::node_changed(const texts::NodeChange& change) {
  ++totals_.modified;
  std::string line = texts::node_changed(selection_.action, change);
  if (settings_.dry_run) line.append(texts::kDryRun);
  out_.line(Say::kReport, line);
}

void ScanReport::skip_node(std::string_view address, std::string_view file, Skip why) {
  count_passed_over(address);
  const Say say = skip_severity(why);
  out_.line(say, "");
  out_.line(say, texts::skipping_node(address, file, skip_reason(why)));
}

void ScanReport::skip(std::string_view number, Skip why) {
  count_passed_over(number);
  const Say say = skip_severity(why);
  out_.line(say, "");
  out_.line(say, texts::skipping(texts::shown(number), skip_reason(why)));
}

// A reason worded by the store is always of kSkip severity; a failed write has to go through the
// Skip overload to be shown as an error.
void ScanReport::skip(std::string_view number, std::string_view reason) {
  count_passed_over(number);
  out_.line(Say::kSkip, "");
  out_.line(Say::kSkip, texts::skipping(texts::shown(number), reason));
}

void ScanReport::passed_over(std::string_view number, std::string_view diagnostic) {
  count_passed_over(number);
  out_.diagnostic(diagnostic);
}

void ScanReport::no_files() {
  out_.line(Say::kInfo, "");
  out_.line(Say::kInfo, std::string(1, texts::kBell) + std::string(texts::kNoFiles));
  out_.line(Say::kInfo, "");
}

void ScanReport::end_of_scan() {
  out_.line(Say::kProgress, texts::progress_erase());
  out_.line(Say::kInfo, texts::kEndOfScan);
}

void ScanReport::abandon() { out_.line(Say::kProgress, texts::progress_erase()); }

// The notice and the unknown-zone and unknown-network flags are left as they are, so a second walk
// does not repeat what the first one said.
void ScanReport::start_again() {
  totals_ = Totals{};
  passed_over_.clear();
}

// `write_error` is not given here and keeps its default of false; `scan` sets it afterwards on a
// completed walk.
ScanResult ScanReport::finish(ScanResult::End end, bool folder_missing) {
  if (totals_.skipped > 0) {
    out_.diagnostic(texts::skipped_count(totals_.skipped, passed_over_, units_ == Units::kNodes));
  }
  return {end, totals_, folder_missing};
}

}  // namespace novra
