// The Unix options, read from the table.
#include "cli/options.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"
#include "cli/command_line.h"

namespace novra {
namespace {

std::optional<int> whole_number(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The row of a long option: "--name", the part before any "=".
const OptionRow* long_option(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const OptionRow& row : kOptions) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// The row of a short form.
const OptionRow* short_option(char letter) {
  for (const OptionRow& row : kOptions) {
    if (row.short_form != '\0' && letter == row.short_form) return &row;
  }
  return nullptr;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A dash and a letter begin short options, as getopt takes them ("-n", "-nq"); a dash and
// anything else is a DOS argument: "-1/0" is an address.
bool is_short_options(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && is_ascii_letter(arg[1]);
}

// The edit distance of two names, a swap of two neighbours counting as one edit (the optimal
// string alignment distance): "dryrun" is one from "dry-run", "lcok" one from "lock".
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// What an argument that is no option was likely meant as: the switches, when its letters after
// the dashes are switches written with a dash ("-C", "-xc/xh"). Empty when it is nothing near.
std::string switch_suggestion(std::string_view letters) {
  const std::optional<std::string> switches = switches_written_as(letters);
  return switches ? ": did you mean " + *switches + "?" : "";
}

// The same for an unknown long option: the switches, an option it begins ("--busy"), or the
// one option nearest to it, within an edit for every three letters ("--dryrun", "--lcok").
std::string suggestion_for_long(std::string_view name) {
  const std::string_view given = name.substr(2);
  if (std::string switches = switch_suggestion(given); !switches.empty()) return switches;
  const OptionRow* begun = nullptr;
  int begun_count = 0;
  const OptionRow* nearest = nullptr;
  std::size_t nearest_distance = std::string_view::npos;
  bool tie = false;
  for (const OptionRow& row : kOptions) {
    const std::string_view option = row.name.substr(2);
    if (given.size() >= 2 && option.starts_with(given)) {
      begun = &row;
      ++begun_count;
    }
    const std::size_t distance = edit_distance(given, option);
    if (distance < nearest_distance) {
      nearest = &row;
      nearest_distance = distance;
      tie = false;
    } else if (distance == nearest_distance) {
      tie = true;
    }
  }
  const OptionRow* meant = begun_count == 1                                            ? begun
                           : !tie && nearest_distance <= 2 && 3 * nearest_distance <= given.size()
                               ? nearest
                               : nullptr;
  return meant == nullptr ? "" : ": did you mean " + std::string(meant->name) + "?";
}

// Where an option that takes a text keeps it; none for an option that takes no text.
std::optional<std::string>* text_option(Options& o, OptionId id) {
  switch (id) {
    case OptionId::kConfig: return &o.config;
    case OptionId::kNetmail: return &o.netmail;
    case OptionId::kJam: return &o.jam;
    case OptionId::kOutbound: return &o.outbound;
    case OptionId::kBinkdConfig: return &o.binkd_config;
    case OptionId::kLock: return &o.lock;
    case OptionId::kLog: return &o.log;
    case OptionId::kDryRun:
    case OptionId::kNoPause:
    case OptionId::kZone:
    case OptionId::kLockWait:
    case OptionId::kList:
    case OptionId::kBusyWait:
    case OptionId::kPlain:
    case OptionId::kQuiet:
    case OptionId::kExitStatus:
    case OptionId::kHelp:
    case OptionId::kVersion: break;
  }
  return nullptr;
}

// Whether two options of stores cannot go together: two that name netmail stores (a run
// changes the messages of one folder or base), two that name outbounds, or --config with an
// outbound's (a run that changes an outbound reads no configuration file: the messages it
// changes beside the outbound's are those of --netmail DIR or --jam BASE).
bool exclude_each_other(const OptionRow& a, const OptionRow& b) {
  const bool a_outbound = a.store == StoreMode::kOutbound;
  const bool b_outbound = b.store == StoreMode::kOutbound;
  return a_outbound == b_outbound || a.id == OptionId::kConfig || b.id == OptionId::kConfig;
}

// Why two options of stores cannot go together, `earlier` before `later` in the table. Two ways
// of naming one store are said in the table's order, two stores the later one first, as NOVRA
// has always said them.
std::string store_conflict(const OptionRow& earlier, const OptionRow& later) {
  if (later.store == StoreMode::kJam) return "--jam cannot go with --config or --netmail";
  const bool one_store = later.store == earlier.store;
  return std::string(one_store ? earlier.name : later.name) + " and " +
         std::string(one_store ? later.name : earlier.name) + " cannot go together";
}

// Why the options of stores that were given cannot go together (`given` in the order of the
// table): the first two, in that order, that exclude each other. None when they name one
// netmail store, one outbound, or one of each, one way each.
std::optional<std::string> store_conflict(const std::vector<const OptionRow*>& given) {
  for (std::size_t i = 0; i < given.size(); ++i) {
    for (std::size_t j = i + 1; j < given.size(); ++j) {
      if (exclude_each_other(*given[i], *given[j])) return store_conflict(*given[i], *given[j]);
    }
  }
  return std::nullopt;
}

// What an option of the table does to the options: none, or what is wrong. `shown` is the
// option as the operator wrote it, for that text; `value` is given when the row takes one and
// the arguments had one.
std::optional<std::string> apply(const OptionRow& row, const std::string& shown,
                                 std::optional<std::string> value, ParsedArguments& parsed) {
  Options& o = parsed.options;
  switch (row.id) {
    case OptionId::kHelp: parsed.request = ParsedArguments::Request::kHelp; break;
    case OptionId::kVersion: parsed.request = ParsedArguments::Request::kVersion; break;
    case OptionId::kDryRun: o.dry_run = true; break;
    case OptionId::kNoPause: o.no_pause = true; break;
    case OptionId::kPlain: o.plain = true; break;
    case OptionId::kQuiet: o.quiet = true; break;
    case OptionId::kExitStatus: o.exit_status = true; break;
    case OptionId::kList: o.list = true; break;
    case OptionId::kZone: {
      const std::optional<int> zone = value ? whole_number(*value, 1, 32767) : std::nullopt;
      if (!zone) return "option " + shown + " needs a zone number from 1 to 32767";
      o.zone = static_cast<int16_t>(*zone);
      break;
    }
    case OptionId::kBusyWait:
    case OptionId::kLockWait: {
      const std::optional<int> seconds = value ? whole_number(*value, 0, 86400) : std::nullopt;
      if (!seconds) return "option " + shown + " needs a number of seconds from 0 to 86400";
      (row.id == OptionId::kBusyWait ? o.busy_wait_seconds : o.lock_wait_seconds) = *seconds;
      break;
    }
    case OptionId::kConfig:
    case OptionId::kNetmail:
    case OptionId::kJam:
    case OptionId::kOutbound:
    case OptionId::kBinkdConfig:
    case OptionId::kLock:
    case OptionId::kLog:
      if (!value || value->empty()) return "option " + shown + " needs a value";
      *text_option(o, row.id) = std::move(value);
      break;
  }
  return std::nullopt;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  const auto fail = [&](std::string why) {
    parsed.request = ParsedArguments::Request::kError;
    parsed.error = std::move(why) + " (see novra --help)";
    return parsed;
  };
  // The next argument as an option's value, whatever it is.
  std::size_t i = 0;
  const auto next_argument = [&]() -> std::optional<std::string> {
    if (i + 1 < args.size()) return args[++i];
    return std::nullopt;
  };
  // Options stand anywhere, as GNU getopt permutes them: every other argument, in its order,
  // makes the DOS command tail.
  std::vector<std::string> dos_args;
  for (; i < args.size() && parsed.request == ParsedArguments::Request::kRun; ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      dos_args.insert(dos_args.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      args.end());
      break;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const OptionRow* row = long_option(arg);
      if (row == nullptr) return fail("unknown option " + name + suggestion_for_long(name));
      std::optional<std::string> value;
      if (equals != std::string::npos) {
        if (row->value.empty()) return fail("option " + name + " takes no value");
        value = arg.substr(equals + 1);
      } else if (!row->value.empty()) {
        value = next_argument();
      }
      if (std::optional<std::string> wrong = apply(*row, name, std::move(value), parsed)) {
        return fail(std::move(*wrong));
      }
      continue;
    }
    if (!is_short_options(arg)) {
      dos_args.push_back(arg);
      continue;
    }
    // Each letter is an option; one that takes a value takes the rest of the argument, or the
    // next argument when nothing follows it.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const std::string shown = std::string("-") + arg[at];
      const OptionRow* row = short_option(arg[at]);
      if (row == nullptr) {
        return fail("unknown option " + shown + (arg.size() > 2 ? " in " + arg : "") +
                    switch_suggestion(std::string_view(arg).substr(1)));
      }
      std::optional<std::string> value;
      if (!row->value.empty()) value = at + 1 < arg.size() ? arg.substr(at + 1) : next_argument();
      if (std::optional<std::string> wrong = apply(*row, shown, std::move(value), parsed)) {
        return fail(std::move(*wrong));
      }
      if (!row->value.empty() || parsed.request != ParsedArguments::Request::kRun) break;
    }
  }
  if (parsed.request != ParsedArguments::Request::kRun) return parsed;
  // The store options given, each once, in the order of the table.
  std::vector<const OptionRow*> stores;
  for (const OptionRow& row : kOptions) {
    if (row.store != StoreMode::kNone && text_option(parsed.options, row.id)->has_value()) {
      stores.push_back(&row);
    }
  }
  if (std::optional<std::string> conflict = store_conflict(stores)) {
    return fail(std::move(*conflict));
  }
  // One option of each group at most is left, and the table lists the netmail stores' first:
  // the stores in the order the run scans them.
  if (!stores.empty()) {
    parsed.options.stores.clear();
    for (const OptionRow* row : stores) parsed.options.stores.push_back(row->store);
  }
  const Options& o = parsed.options;
  if (o.binkd_config && o.zone) {
    return fail("--binkd-config and --zone cannot go together: binkd's domain line gives the zone");
  }
  if (o.list && stores.empty()) {
    return fail("--list needs a store: --netmail DIR, --config FILE, --jam BASE, "
                "--outbound DIR --zone N, or --binkd-config FILE");
  }
  if (o.outbound && !o.zone) return fail("--outbound needs --zone N, the zone of its folder");
  if (o.outbound && *o.zone > 4095) {
    return fail("--outbound needs a zone from 1 to 4095 (three hex digits in DIR.ZZZ)");
  }
  parsed.dos_args = std::move(dos_args);
  return parsed;
}

}  // namespace novra
