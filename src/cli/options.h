// The Unix options, wherever they stand on the command line (GNU getopt permutes them so): every
// argument that begins with "--", or with a dash and a letter (short forms, which combine as
// getopt's do: "-nq"), up to "--". The other arguments, in their order, make the DOS command
// tail. Every option is a row of one table, which both the parser and --help read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

/// Which store an option chooses: the folder of *.MSG files (--netmail DIR, --config FILE, or
/// NOVRA.CFG), a JAM base (--jam BASE) or an outbound (--outbound DIR, --binkd-config FILE).
/// The folder and the JAM base are the netmail stores, of which a run takes one at most, and an
/// outbound may go with one: the run changes the netmail store's messages, then the outbound's
/// packed mail. A run that changes an outbound reads no configuration file (--config, NOVRA.CFG).
enum class StoreMode : uint8_t { kNone, kFolder, kJam, kOutbound };

struct Options {
  bool dry_run = false;      // --dry-run, -n: no message file is opened for writing
  bool no_pause = false;     // --no-pause: none of the fixed pauses
  bool plain = false;        // --plain: LF line ends, no backspaces, bells or progress
  bool quiet = false;        // --quiet, -q: only report lines, errors and the summary
  bool exit_status = false;  // --exit-status: statuses that tell outcomes apart
  std::optional<std::string> config;   // --config FILE instead of NOVRA.CFG
  std::optional<std::string> netmail;  // --netmail DIR: no configuration file read
  std::optional<std::string> jam;      // --jam BASE: a JAM message base, no configuration file
  std::optional<int16_t> zone;         // --zone N: the node's own zone
  std::optional<std::string> lock;     // --lock FILE: an exclusive lock held for the run
  std::optional<std::string> log;      // --log FILE: binkd's form of log, appended to
  int lock_wait_seconds = 60;          // --lock-wait SECONDS
  std::optional<std::string> outbound;      // --outbound DIR: the outbound of the --zone N
  std::optional<std::string> binkd_config;  // --binkd-config FILE: the outbound binkd's names
  bool list = false;  // --list: what waits in the stores for whom, read only
  int busy_wait_seconds = 0;  // --busy-wait SECONDS: for another program's busy flag to go
  // The stores the store options chose, in the order the run scans them: the netmail store
  // (kFolder or kJam) before the outbound (kOutbound); the folder alone when none was given.
  std::vector<StoreMode> stores = {StoreMode::kFolder};
};

/// Which option a row of the table is.
enum class OptionId : uint8_t {
  kDryRun,
  kNoPause,
  kConfig,
  kNetmail,
  kJam,
  kZone,
  kLock,
  kLockWait,
  kLog,
  kOutbound,
  kBinkdConfig,
  kList,
  kBusyWait,
  kPlain,
  kQuiet,
  kExitStatus,
  kHelp,
  kVersion,
};

/// One option: its long name, its short form ('\0' for none), the name of its value (empty for
/// an option that takes none), the store it chooses (kNone for an option of no store: two
/// options of the netmail stores exclude each other, as do two of the outbound and --config
/// with either of the outbound's) and its line of --help (a line feed starts another line of
/// it).
struct OptionRow {
  OptionId id;
  std::string_view name;
  char short_form;
  std::string_view value;
  StoreMode store;
  std::string_view help;
};

/// Every option, in the order --help lists them; the netmail stores' options stand before the
/// outbound's, in the order a run scans the stores.
inline constexpr std::array<OptionRow, 18> kOptions{{
    {OptionId::kDryRun, "--dry-run", 'n', "", StoreMode::kNone,
     "show what would change; open no message for writing"},
    {OptionId::kNoPause, "--no-pause", '\0', "", StoreMode::kNone,
     "skip the fixed pauses (8 s at start, 1/4 s per message)"},
    {OptionId::kConfig, "--config", '\0', "FILE", StoreMode::kFolder,
     "read FILE instead of NOVRA.CFG in the current folder"},
    {OptionId::kNetmail, "--netmail", '\0', "DIR", StoreMode::kFolder,
     "scan DIR; read no configuration file"},
    {OptionId::kJam, "--jam", '\0', "BASE", StoreMode::kJam,
     "scan the JAM message base BASE (BASE.jhr and BASE.jdx)"},
    {OptionId::kZone, "--zone", '\0', "N", StoreMode::kNone,
     "the node's own zone, for messages without an INTL line"},
    {OptionId::kLock, "--lock", '\0', "FILE", StoreMode::kNone,
     "hold an exclusive lock (flock) on FILE for the run"},
    {OptionId::kLockWait, "--lock-wait", '\0', "SECS", StoreMode::kNone,
     "wait at most SECS for it, for the netmail folder's lock and\n"
     "for a JAM base's lock (default 60)"},
    {OptionId::kLog, "--log", '\0', "FILE", StoreMode::kNone,
     "append the run's changes, skips and diagnostics to FILE, one\n"
     "line each, as binkd logs (whatever -q and --plain show)"},
    {OptionId::kOutbound, "--outbound", '\0', "DIR", StoreMode::kOutbound,
     "change packed mail in the outbound DIR of the --zone N (other\n"
     "zones in DIR.ZZZ beside it) instead of *.MSG messages; with\n"
     "--netmail DIR or --jam BASE, after the messages there"},
    {OptionId::kBinkdConfig, "--binkd-config", '\0', "FILE", StoreMode::kOutbound,
     "the same with the outbound and zone of each of binkd's domain\n"
     "lines (every network the node is in)"},
    {OptionId::kBusyWait, "--busy-wait", '\0', "SECS", StoreMode::kNone,
     "wait at most SECS for a busy node's flag to go (default 0)"},
    {OptionId::kList, "--list", '\0', "", StoreMode::kNone,
     "list what waits for whom in the store named, or in both side\n"
     "by side (ADDRESS patterns optional, no switches); change nothing"},
    {OptionId::kPlain, "--plain", '\0', "", StoreMode::kNone,
     "output for logs: LF line ends, no bells, backspaces, progress"},
    {OptionId::kQuiet, "--quiet", 'q', "", StoreMode::kNone,
     "only report lines, errors and the summary"},
    {OptionId::kExitStatus, "--exit-status", '\0', "", StoreMode::kNone,
     "exit 0 done, 1 messages passed over, 64 command line error,\n"
     "74 run ended by an error or a write error, 78 configuration\n"
     "or folder error; 73 a lock (of the --lock file, the netmail\n"
     "folder or a JAM base) cannot be taken, 75 not had in time"},
    {OptionId::kHelp, "--help", 'h', "", StoreMode::kNone, "this text"},
    {OptionId::kVersion, "--version", 'V', "", StoreMode::kNone, "the name and version"},
}};

struct ParsedArguments {
  enum class Request { kRun, kHelp, kVersion, kError };
  Request request = Request::kRun;
  Options options;
  std::vector<std::string> dos_args;  // the arguments the DOS command tail is made of
  std::string error;                  // kError: what is wrong, as one line
};

/// Takes the options from the arguments, wherever they stand up to "--". A long option's value
/// follows it as the next argument or after "=" (--config=FILE). A dash and a letter begin short
/// forms, any number of them in one argument ("-nq"); a letter that is no short form is an
/// option error. A dash and anything else ("-1/0", "-") is a DOS argument. An unknown option's
/// error names what is near it: another option ("--dryrun") or the switches ("-C" for "/C").
ParsedArguments parse_arguments(const std::vector<std::string>& args);

}  // namespace novra
