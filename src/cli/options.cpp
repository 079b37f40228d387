// The Unix options, read from the table.
#include "cli/options.h"

#include <charconv>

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

// Where an option that takes a text keeps it.
std::optional<std::string>& text_option(Options& o, OptionId id) {
  switch (id) {
    case OptionId::kConfig: return o.config;
    case OptionId::kNetmail: return o.netmail;
    case OptionId::kJam: return o.jam;
    case OptionId::kOutbound: return o.outbound;
    case OptionId::kBinkdConfig: return o.binkd_config;
    default: return o.lock;
  }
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
      if (!value || value->empty()) return "option " + shown + " needs a value";
      text_option(o, row.id) = std::move(value);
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
  for (; i < args.size() && parsed.request == ParsedArguments::Request::kRun; ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const OptionRow* row = long_option(arg);
      if (row == nullptr) return fail("unknown option " + name);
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
    if (!is_short_options(arg)) break;
    // Each letter is an option; one that takes a value takes the rest of the argument, or the
    // next argument when nothing follows it.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const std::string shown = std::string("-") + arg[at];
      const OptionRow* row = short_option(arg[at]);
      if (row == nullptr) {
        return fail("unknown option " + shown + (arg.size() > 2 ? " in " + arg : ""));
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
  const Options& o = parsed.options;
  if (o.config && o.netmail) return fail("--config and --netmail cannot go together");
  if (o.jam && (o.config || o.netmail)) return fail("--jam cannot go with --config or --netmail");
  if ((o.outbound || o.binkd_config) && (o.config || o.netmail || o.jam)) {
    return fail(std::string(o.outbound ? "--outbound" : "--binkd-config") + " and " +
                (o.config ? "--config" : o.netmail ? "--netmail" : "--jam") +
                " cannot go together");
  }
  if (o.outbound && o.binkd_config) return fail("--outbound and --binkd-config cannot go together");
  if (o.binkd_config && o.zone) {
    return fail("--binkd-config and --zone cannot go together: binkd's domain line gives the zone");
  }
  if (o.list && !o.outbound && !o.binkd_config) {
    return fail("--list needs the outbound: --outbound DIR --zone N, or --binkd-config FILE");
  }
  if (o.outbound && !o.zone) return fail("--outbound needs --zone N, the zone of its folder");
  if (o.outbound && *o.zone > 4095) {
    return fail("--outbound needs a zone from 1 to 4095 (three hex digits in DIR.ZZZ)");
  }
  parsed.dos_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

}  // namespace novra
