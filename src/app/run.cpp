// The run: the options, the command line, the configuration, the header lines, the usage screen
// or the scan, the summary. A failure that ends the run is thrown from where it arises and
// caught here only.
#include "app/run.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/lock_wait.h"
#include "app/output.h"
#include "app/run_log.h"
#include "app/stores.h"
#include "app/summary.h"
#include "app/texts.h"
#include "app/titles.h"
#include "base/failure.h"
#include "base/text.h"
#include "bso/binkd_config.h"
#include "cli/command_line.h"
#include "cli/config_file.h"
#include "cli/options.h"
#include "dos/dos_names.h"
#include "dos/timing.h"
#include "mail/destination.h"
#include "platform/open_file.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

constexpr uint16_t kTitlePauseSeconds = 8;  // 144 ticks

// How a run that did not meet a failure ended: as its scans ended (the usage screen and the
// listing end as a completed scan that found nothing), or at the configuration.
struct RunEnd {
  ScanResult scan;                 // the scans of the run's stores together (`together`)
  std::vector<StoreCount> counts;  // what the summary counts of each store, in scan order
  bool refused_config = false;      // the --config FILE named, or binkd's, cannot be used;
                                    // nothing was scanned
  bool command_line_error = false;  // the usage screen for a bad command line, dropped tokens,
                                    // no action switch, or a switch conflict
};

// Where a base's name ends in a path naming it: before a ".jhr" of any case, if any.
std::size_t base_name_end(std::string_view path) {
  constexpr std::string_view kHeaderFile = ".JHR";
  if (path.size() >= kHeaderFile.size() &&
      upper_ascii(path.substr(path.size() - kHeaderFile.size())) == kHeaderFile) {
    return path.size() - kHeaderFile.size();
  }
  return path.size();
}

// A base as --jam names it: the path without any of the extensions of a base's four files
// (.jhr, .jdx, .jdt, .jlr, of any case), so that "netmail.jdx" is the base "netmail".
std::string_view without_jam_extension(std::string_view path) {
  for (const std::string_view extension : {".JHR", ".JDX", ".JDT", ".JLR"}) {
    if (path.size() >= extension.size() &&
        upper_ascii(path.substr(path.size() - extension.size())) == extension) {
      return path.substr(0, path.size() - extension.size());
    }
  }
  return path;
}

// A base's folder and name from a path naming it, with or without ".jhr"; a backslash is a
// folder separator, as in NOVRA.CFG.
JamBasePath jam_base_path(std::string_view path) {
  const std::string converted = platform_path(path.substr(0, base_name_end(path)));
  const std::size_t slash = converted.rfind('/');
  if (slash == std::string::npos) return {"", converted};
  return {converted.substr(0, slash + 1), converted.substr(slash + 1)};
}

// The scans of a run's stores as one, for its exit status: the end of the last one scanned (a
// scan that does not complete is the last), the totals of all, and what any of them met.
ScanResult together(const ScanResult& so_far, const ScanResult& next) {
  ScanResult all = next;
  all.totals.modified += so_far.totals.modified;
  all.totals.skipped += so_far.totals.skipped;
  all.folder_missing = all.folder_missing || so_far.folder_missing;
  all.write_error = all.write_error || so_far.write_error;
  return all;
}

// A folder's path with its "." parts and doubled slashes left out ("./outb" and "outb//" are
// "outb"), to tell two spellings of one folder. A ".." is kept: what it leads to depends on
// links.
std::string plain_folder_path(std::string_view path) {
  std::string plain = path.starts_with('/') ? "/" : "";
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") {
      if (!plain.empty() && !plain.ends_with('/')) plain += '/';
      plain += part;
    }
    at = slash + 1;
  }
  return plain.empty() ? "." : plain;
}

class Run {
 public:
  Run(const Platform& platform, Output& out, const Options& options)
      : platform_(platform), out_(out), options_(options) {}

  RunEnd run(const std::vector<std::string>& dos_args) {
    const LocalTime start = platform_.clock.local_time();
    RunEnd end;
    for (const StoreMode store : options_.stores) {
      end.counts.push_back(
          {store == StoreMode::kOutbound ? StoreCount::Of::kNodes : StoreCount::Of::kMessages});
    }
    const auto finish = [&](RunEnd done) {
      print_summary(out_, platform_.clock, start, done.counts, options_.dry_run);
      return done;
    };

    if (options_.list) {
      // A listing takes address patterns only: no DOS command line, header or summary.
      const std::optional<ChosenStores> stores = chosen_stores();
      if (!stores) {
        end.refused_config = true;
        return end;
      }
      // A listing changes nothing: a switch is said to be ignored rather than passed over
      // silently, and is no address pattern.
      std::vector<std::string> patterns;
      for (const std::string& arg : dos_args) {
        if (arg.starts_with('/')) {
          out_.diagnostic(texts::list_switch_ignored(arg));
        } else {
          patterns.push_back(arg);
        }
      }
      std::vector<std::string> upper;
      for (const std::string& pattern : patterns) upper.push_back(upper_ascii(pattern));
      say_unmatchable(upper);
      ListSettings settings;
      settings.plain = options_.plain;
      settings.lock_wait_seconds = options_.lock_wait_seconds;
      settings.own_zone = own_zone(*stores);
      end.scan.folder_missing = !list_stores(platform_, out_, *stores, patterns, settings);
      return end;
    }
    const std::optional<std::string> tail = command_tail(dos_args);
    if (!tail) throw Failure{kOutOfTextSpace, Stage::kStartUp};
    const SplitResult split = split_command_line(*tail);
    switch (split.status) {
      case SplitResult::Status::kSplit: break;
      case SplitResult::Status::kTooLong: throw Failure{kOutOfTextSpace, Stage::kStartUp};
      case SplitResult::Status::kOneWord:
        // Not even two words: the usage screen at once, without NOVRA.CFG or the header lines.
        show_usage();
        out_.diagnostic(texts::incomplete_command_line());
        end.command_line_error = true;
        return finish(end);
    }
    const Selection& selection = split.selection;
    if (!split.dropped.empty()) out_.plain_line(Say::kError, texts::kCommandLineError);
    end.command_line_error = say_what_is_odd(split);

    const std::optional<ChosenStores> stores = chosen_stores();
    if (!stores) {
      end.refused_config = true;
      return end;
    }
    print_title_lines(titled(*stores));
    print_scanning_line(scanned_name(stores->front()));
    if (selection.tail.empty()) {
      // Only a bare node first leaves nothing: its line has said why.
      show_usage();
      end.command_line_error = true;
      return finish(end);
    }

    ScanSettings settings;
    settings.dry_run = options_.dry_run;
    settings.own_zone = own_zone(*stores);
    settings.networks = outbound_networks(*stores);
    settings.name_passed_over = options_.quiet;
    settings.lock_wait_seconds = options_.lock_wait_seconds;
    // The stores in their order, each with its own "Scanning" line and lines. A scan that does
    // not complete (a switch conflict, a lock not had) ends the run there: the outbound is left
    // as it is when the messages that will be packed into it could not be changed.
    for (std::size_t i = 0; i < stores->size(); ++i) {
      if (i > 0) {
        out_.line(Say::kHeader, "");
        print_scanning_line(scanned_name((*stores)[i]));
      }
      const ScanResult scanned = scan_store(platform_, out_, (*stores)[i], selection, settings);
      end.counts[i].modified = scanned.totals.modified;
      end.scan = together(end.scan, scanned);
      if (scanned.end != ScanResult::End::kCompleted) break;
    }
    switch (end.scan.end) {
      case ScanResult::End::kCompleted: return finish(end);
      case ScanResult::End::kSwitchConflict:
        out_.diagnostic(texts::switch_conflict(conflicting_switches(selection.tail)),
                        LogLevel::kError);
        end.command_line_error = true;
        return end;
      case ScanResult::End::kLockBusy:
      case ScanResult::End::kLockFailed: return end;
    }
    return end;
  }

 private:
  // The diagnostics of a command line that the DOS rules take without a word; true when it
  // holds a mistake.
  bool say_what_is_odd(const SplitResult& split) {
    const Selection& selection = split.selection;
    bool odd = !split.dropped.empty();
    // A bare node after a switch is one of the late addresses below; one first is told here.
    if (odd && selection.tail.empty()) out_.diagnostic(texts::bare_node_first(split.dropped.front()));
    for (const auto& [token, dropped] : late_addresses(split)) {
      out_.diagnostic(texts::late_address(token, dropped));
      // One kept counts by the substring rule as every switch it holds.
      if (const std::vector<std::string_view> held = switches_held(token);
          !dropped && !held.empty()) {
        out_.diagnostic(texts::address_holds_switch(token, held));
      }
      odd = true;
    }
    say_unmatchable(selection.addresses);
    for (const std::string& token : addresses_holding_switches(selection)) {
      out_.diagnostic(texts::address_holds_switch(token, switches_held(token)));
    }
    if (const std::optional<std::string> token = switch_token_without_slash(split)) {
      const std::vector<std::string_view> held = switches_held(*token);
      std::string meant = switches_written_as(split.switch_token_written).value_or("");
      if (meant.empty()) {
        for (const std::string_view known : held) meant += known;
      }
      out_.diagnostic(
          texts::switch_token_without_slash(split.switch_token_written, *token, held, meant));
    }
    for (const std::string& part : unknown_switches(selection)) {
      out_.diagnostic(texts::unknown_switch(part, switches_held("/" + part),
                                            near_switches(part).value_or("")));
    }
    if (!selection.tail.empty() && selection.action == Action::kNone) {
      out_.diagnostic(texts::no_action_switch());
      odd = true;
    }
    return odd;
  }

  // Addresses with a "*" inside a part, or an "@" followed by no domain, which match nothing.
  void say_unmatchable(const std::vector<std::string>& addresses) {
    for (const UnmatchableAddress& address : unmatchable_addresses(addresses)) {
      out_.diagnostic(texts::unmatchable_address(address.argument, address.mask));
    }
    for (const std::string& address : addresses_without_domain(addresses)) {
      out_.diagnostic(texts::address_without_domain(address));
    }
  }

  // The node's own zone, for messages whose zone their store does not tell: --zone N, or that
  // of an outbound scanned or listed beside them.
  std::optional<std::string> own_zone(const ChosenStores& stores) const {
    if (options_.zone) return std::to_string(*options_.zone);
    if (const std::optional<uint16_t> zone = outbound_zone(stores)) return std::to_string(*zone);
    return std::nullopt;
  }

  // The stores the options chose, in the order the run scans them. None when the --config FILE
  // or binkd's cannot be used: then nothing is scanned.
  std::optional<ChosenStores> chosen_stores() {
    ChosenStores stores;
    for (const StoreMode mode : options_.stores) {
      std::optional<ChosenStore> store = chosen_store(mode);
      if (!store) return std::nullopt;
      stores.push_back(std::move(*store));
    }
    return stores;
  }

  // The store an option chose: an outbound (--outbound DIR or --binkd-config FILE), a JAM base
  // (--jam BASE, or a folder named by --netmail or NOVRA.CFG that is no folder while BASE.jhr
  // is there), else the folder. None when the --config FILE or binkd's cannot be used.
  std::optional<ChosenStore> chosen_store(StoreMode mode) {
    switch (mode) {
      case StoreMode::kOutbound: {
        std::optional<OutboundStore> outbound = outbound_store();
        if (!outbound) return std::nullopt;
        return std::move(*outbound);
      }
      case StoreMode::kJam: {
        const std::string& named = *options_.jam;
        std::string base(without_jam_extension(named));
        if (names_folder_only(platform_path(base))) out_.diagnostic(texts::jam_names_folder(named));
        return JamStore{jam_base_path(base), std::move(base)};
      }
      case StoreMode::kNone:
      case StoreMode::kFolder: break;
    }
    std::optional<NetmailFolder> folder = netmail_folder();
    if (!folder) return std::nullopt;
    const std::string& item = folder->named;
    if (!item.empty() && names_base(platform_path(item))) return JamStore{jam_base_path(item), item};
    folder->pauses = !options_.no_pause;
    return std::move(*folder);
  }

  // Whether a path names a folder and no base beside it: PATH.jhr is no regular file.
  bool names_folder_only(const std::string& path) {
    return names_kind(path, EntryKind::kFolder) && !names_kind(path + ".jhr", EntryKind::kRegular);
  }

  // Whether a path that names no folder names a base: PATH.jhr is a regular file.
  bool names_base(const std::string& path) {
    return !names_kind(path, EntryKind::kFolder) && names_kind(path + ".jhr", EntryKind::kRegular);
  }

  // Whether a path names an entry of that kind.
  bool names_kind(const std::string& path, EntryKind kind) {
    const Result<FileStatus> status =
        unless_interrupted([&] { return platform_.files.stat(path); });
    return status.ok() && status->kind == kind;
  }

  // The folder to scan: --netmail DIR, the --config FILE's, NOVRA.CFG's, or the current one
  // ("") when there is no NOVRA.CFG. None when the --config FILE cannot be used.
  std::optional<NetmailFolder> netmail_folder() {
    if (options_.netmail) {
      std::optional<std::string> folder = folder_of_item(*options_.netmail);
      if (!folder) throw Failure{kOutOfTextSpace, Stage::kSetUp};
      return NetmailFolder{std::move(*folder), *options_.netmail};
    }
    ConfigRead config = options_.config ? read_config_file(platform_.files, *options_.config)
                                        : read_config(platform_.files);
    if (ConfigFolder* found = std::get_if<ConfigFolder>(&config)) {
      return NetmailFolder{std::move(found->folder), std::move(found->item)};
    }
    const ConfigRefusal refusal = std::get<ConfigRefusal>(config);
    if (refusal.reason == ConfigRefusal::Reason::kMissing) {
      out_.diagnostic(texts::no_config());
      return NetmailFolder{};
    }
    const bool link = refusal.reason == ConfigRefusal::Reason::kSymbolicLink;
    if (options_.config) {
      // The operator named the file: it is an error, never a scan of another folder.
      out_.diagnostic(link ? texts::config_is_link(*options_.config)
                           : texts::config_unreadable(*options_.config, refusal.failure),
                      LogLevel::kError);
      return std::nullopt;
    }
    // A link in NOVRA.CFG's place is never taken for no NOVRA.CFG: it ends the run as a
    // NOVRA.CFG that cannot be read does, said for what it is first.
    if (link) out_.diagnostic(texts::config_is_link(std::nullopt), LogLevel::kError);
    throw Failure{refusal.failure, Stage::kSetUp};
  }

  // The outbound: --outbound DIR with its --zone N, or every domain line of binkd's
  // configuration, each network's folder once (a folder named by two domains is the first
  // one's), with its networks' aliases and main zones. None, with its diagnostic, when that
  // configuration cannot be used.
  std::optional<OutboundStore> outbound_store() {
    if (options_.outbound) {
      std::string folder = *options_.outbound;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      return OutboundStore{{{folder, static_cast<uint16_t>(*options_.zone), std::nullopt}},
                           {},
                           options_.busy_wait_seconds};
    }
    const std::string& path = *options_.binkd_config;
    const std::variant<std::string, IncludeRefusal> text = read_small_file(path);
    if (const IncludeRefusal* refused = std::get_if<IncludeRefusal>(&text)) {
      out_.diagnostic(texts::binkd_config_unusable(
                          path, *refused == IncludeRefusal::kSymbolicLink
                                    ? texts::BinkdConfigFault::kSymbolicLink
                                    : texts::BinkdConfigFault::kUnreadable),
                      LogLevel::kError);
      return std::nullopt;
    }
    // binkd takes an included file's relative path from its working folder, as NOVRA does.
    const BinkdConfig config =
        read_binkd_config(std::get<std::string>(text), path,
                          [&](const std::string& included) { return read_small_file(included); });
    if (config.error) {
      out_.diagnostic(texts::binkd_config_unusable(path, config.error->file, config.error->line,
                                                   config.error->what),
                      LogLevel::kError);
      return std::nullopt;
    }
    if (config.domains.empty()) {
      out_.diagnostic(texts::binkd_config_unusable(path, texts::BinkdConfigFault::kNoDomain),
                      LogLevel::kError);
      return std::nullopt;
    }
    OutboundPlaces places;
    std::set<std::string> folders;  // the places' folders, plain (see plain_folder_path)
    for (const BinkdDomain& domain : config.domains) {
      if (domain.zone > 0xFFFF) {
        out_.diagnostic(
            &domain == &config.domains.front()
                ? texts::binkd_config_unusable(path, texts::BinkdConfigFault::kZoneTooLarge)
                : texts::binkd_domain_zone_too_large(path, domain.name),
            LogLevel::kError);
        return std::nullopt;
      }
      if (folders.insert(plain_folder_path(domain.outbound)).second) {
        places.push_back({domain.outbound, static_cast<uint16_t>(domain.zone), domain.name});
      }
    }
    return OutboundStore{std::move(places), networks_of(config), options_.busy_wait_seconds};
  }

  // A regular file of at most 1 MiB that its name is, whole (read_shared: a link in the path's
  // folder parts is followed, the name's own never); why not when it cannot be read.
  std::variant<std::string, IncludeRefusal> read_small_file(const std::string& path) {
    constexpr int64_t kAtMost = 1 << 20;
    SharedRead read = read_shared(platform_.files, kNoFolder, "", path, kAtMost, ReadBound::kWhole);
    if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&read)) {
      return refused->why == SharedRefusal::Why::kLink ? IncludeRefusal::kSymbolicLink
                                                       : IncludeRefusal::kUnreadable;
    }
    return std::move(std::get<SharedBytes>(read).bytes);
  }

  void print_title_lines(TitledStore store) {
    const TitleLines titles = title_lines(store);
    out_.line(Say::kHeader, titles.first);
    if (!options_.no_pause) {
      out_.flush();
      delay_seconds(platform_.clock, kTitlePauseSeconds);
    }
    out_.line(Say::kHeader, "");
    out_.line(Say::kHeader, titles.second);
    out_.line(Say::kHeader, "");
  }

  // The line that begins a store's scan (and the usage screen, after the first store's).
  void print_scanning_line(std::string_view folder) {
    // The line and its CR LF must fit a DOS text.
    const std::optional<std::string> scanning =
        join_within_limit({texts::kScanning, texts::shown(folder), texts::kScanningEnd, "\r\n"});
    if (!scanning) throw Failure{kOutOfTextSpace, Stage::kSetUp};
    out_.line(Say::kHeader, std::string_view(*scanning).substr(0, scanning->size() - 2));
    out_.line(Say::kHeader, "");
  }

  void show_usage() {
    for (std::string_view line : texts::kUsage) out_.line(Say::kUsage, line);
  }

  const Platform& platform_;
  Output& out_;
  const Options& options_;
};

void print_error_report(Output& out, const Failure& failure) {
  out.line(Say::kError, "");
  out.text(Say::kError, texts::unexpected_error(rings_bell(failure.stage), failure.number));
  out.line(Say::kError, texts::at_location(location_of(failure.stage)));
  out.line(Say::kError, "");
}

int exit_status(const RunEnd& end, bool for_scripts) {
  if (end.refused_config) return kStatusConfig;
  const ScanResult& scan = end.scan;
  if (scan.end == ScanResult::End::kLockBusy) return kStatusLockBusy;
  if (scan.end == ScanResult::End::kLockFailed) return kStatusCannotLock;
  if (!for_scripts) {
    return scan.end == ScanResult::End::kSwitchConflict ? 0 : exit_code_of(scan.totals);
  }
  // Changes that other programs may not see are an error of the run, whatever else it met.
  if (scan.write_error) return kStatusIoError;
  if (end.command_line_error) return kStatusUsage;
  if (scan.folder_missing) return kStatusConfig;
  return scan.totals.skipped > 0 ? kStatusPassedOver : kStatusDone;
}

int exit_status(const Failure& failure, bool for_scripts) {
  if (!for_scripts) return 0;
  switch (failure.stage) {
    case Stage::kStartUp: return kStatusUsage;
    case Stage::kSetUp: return kStatusConfig;
    case Stage::kScan:
    case Stage::kMessage: break;
  }
  return kStatusIoError;
}

// The --lock file's handle once the lock is held, or the status to end with.
struct LockTaken {
  int handle = -1;
  std::optional<int> status;
};

// Tries the lock once a clock tick until the wait is over.
LockTaken take_lock(const Platform& platform, Output& out, const std::string& path,
                    int wait_seconds) {
  int handle = -1;
  const LockWait waited = wait_for_lock(
      platform.clock, out, wait_seconds,
      {texts::lock_waiting(path, wait_seconds), texts::lock_busy(path, wait_seconds), path}, [&] {
        const Result<int> r = platform.files.try_lock(path);
        if (r.ok()) handle = *r;
        return lock_try(r.err());
      });
  switch (waited.outcome) {
    case LockWait::Outcome::kHeld: return {handle, std::nullopt};
    case LockWait::Outcome::kBusy: return {-1, kStatusLockBusy};
    case LockWait::Outcome::kFailed: return {-1, kStatusCannotLock};
  }
  return {-1, kStatusCannotLock};
}

// A run whose options are read: the --lock, the run itself and its exit status.
int run_with_options(const Platform& platform, Output& out, const ParsedArguments& parsed) {
  const Options& options = parsed.options;
  try {
    const LockTaken taken = options.lock ? take_lock(platform, out, *options.lock,
                                                     options.lock_wait_seconds)
                                         : LockTaken{};
    if (taken.status) return *taken.status;
    const OpenFile lock(platform.files, taken.handle);  // the --lock file, held until it goes
    const int status =
        exit_status(Run(platform, out, options).run(parsed.dos_args), options.exit_status);
    out.flush();
    // For a script, console output that was lost makes an error of a run that had none.
    if (options.exit_status && out.lost_output() &&
        (status == kStatusDone || status == kStatusPassedOver)) {
      return kStatusIoError;
    }
    return status;
  } catch (const Failure& failure) {
    // A signal held while the failure came takes effect only once the report is out.
    print_error_report(out, failure);
    out.diagnostic(failure.in_outbound ? texts::outbound_error_told(failure.number,
                                                                     *failure.in_outbound)
                   : failure.in_base
                       ? texts::base_error_told(failure.number, failure.in_base->path)
                       : texts::error_report_told(failure.number, failure.stage),
                   LogLevel::kError);
    out.release_signals();
    return exit_status(failure, options.exit_status);
  } catch (const std::exception& e) {
    out.diagnostic(texts::internal_error(e.what()), LogLevel::kError);
    out.release_signals();
    return kStatusSoftware;
  }
}

}  // namespace

int run_novra(const Platform& platform, const std::vector<std::string>& args) {
  const ParsedArguments parsed = parse_arguments(args);
  const Options& options = parsed.options;
  Output out(platform.console, platform.errors, platform.clock, platform.signals, options.plain,
             options.quiet);
  switch (parsed.request) {
    case ParsedArguments::Request::kRun: break;
    case ParsedArguments::Request::kHelp:
      out.text(Say::kUsage, texts::help());
      return kStatusDone;
    case ParsedArguments::Request::kVersion:
      out.text(Say::kUsage, texts::version());
      return kStatusDone;
    case ParsedArguments::Request::kError:
      out.diagnostic(texts::shown(parsed.error));  // it names the argument
      return kStatusUsage;
  }
  if (!options.log) return run_with_options(platform, out, parsed);
  // The log is opened anew for each run, so that a log that logrotate moved away is made again.
  RunLog log(platform.files, platform.clock, platform.processes.own_id());
  if (const std::optional<LogRefusal> refused = log.open(*options.log)) {
    out.diagnostic(texts::log_not_opened(*options.log, *refused), LogLevel::kError);
  }
  out.log_to(&log);
  out.log(LogLevel::kEvent, begin_text(args));
  const int status = run_with_options(platform, out, parsed);
  out.log(LogLevel::kEvent, end_text(status));
  out.log_to(nullptr);
  return status;
}

}  // namespace novra
