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

// The row an argument names: "--name" (the part before any "=") or exactly "-x".
const OptionSpec* find_option(std::string_view arg) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_form != '\0' && arg.size() == 2 && arg[0] == '-' && arg[1] == spec.short_form) {
      return &spec;
    }
    if (arg.starts_with("--") && arg.substr(0, arg.find('=')) == spec.name) return &spec;
  }
  return nullptr;
}

// Where an option that takes a text keeps it.
std::optional<std::string>& text_option(Options& o, OptionId id) {
  switch (id) {
    case OptionId::kConfig: return o.config;
    case OptionId::kNetmail: return o.netmail;
    default: return o.lock;
  }
}

bool is_short_option(std::string_view arg) {
  const OptionSpec* spec = arg.starts_with("--") ? nullptr : find_option(arg);
  return spec != nullptr;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  Options& o = parsed.options;
  const auto fail = [&](std::string why) {
    parsed.request = ParsedArguments::Request::kError;
    parsed.error = std::move(why) + " (see novra --help)";
    return parsed;
  };
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (!arg.starts_with("--") && !is_short_option(arg)) break;
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = find_option(arg);
    if (spec == nullptr) return fail("unknown option " + name);
    if (spec->id == OptionId::kHelp) {
      parsed.request = ParsedArguments::Request::kHelp;
      return parsed;
    }
    if (spec->id == OptionId::kVersion) {
      parsed.request = ParsedArguments::Request::kVersion;
      return parsed;
    }
    const bool inline_value = equals != std::string::npos;
    if (spec->value.empty()) {
      if (inline_value) return fail("option " + name + " takes no value");
      switch (spec->id) {
        case OptionId::kDryRun: o.dry_run = true; break;
        case OptionId::kNoPause: o.no_pause = true; break;
        case OptionId::kPlain: o.plain = true; break;
        case OptionId::kQuiet: o.quiet = true; break;
        case OptionId::kExitStatus: o.exit_status = true; break;
        default: break;
      }
      continue;
    }
    // The value: after "=", else the next argument, whatever it is.
    std::optional<std::string> value;
    if (inline_value) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    switch (spec->id) {
      case OptionId::kZone: {
        const std::optional<int> zone = value ? whole_number(*value, 1, 32767) : std::nullopt;
        if (!zone) return fail("option " + name + " needs a zone number from 1 to 32767");
        o.zone = static_cast<int16_t>(*zone);
        break;
      }
      case OptionId::kLockWait: {
        const std::optional<int> seconds = value ? whole_number(*value, 0, 86400) : std::nullopt;
        if (!seconds) return fail("option " + name + " needs a number of seconds from 0 to 86400");
        o.lock_wait_seconds = *seconds;
        break;
      }
      case OptionId::kConfig:
      case OptionId::kNetmail:
      case OptionId::kLock: {
        if (!value || value->empty()) return fail("option " + name + " needs a value");
        text_option(o, spec->id) = std::move(value);
        break;
      }
      default: break;
    }
  }
  if (o.config && o.netmail) return fail("--config and --netmail cannot go together");
  parsed.dos_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

}  // namespace novra
