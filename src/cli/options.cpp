// The Unix options.
#include "cli/options.h"

#include <charconv>
#include <string_view>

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
    // A short option is one of these exactly: "-1/0" and the like stay addresses.
    const bool is_short = arg == "-n" || arg == "-q" || arg == "-h" || arg == "-V";
    if (!arg.starts_with("--") && !is_short) break;
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::optional<std::string> inline_value;
    if (equals != std::string::npos) inline_value = arg.substr(equals + 1);
    // The value of an option that takes one.
    const auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    const auto takes_value = [&](std::optional<std::string>& target) -> bool {
      target = value();
      return target.has_value();
    };
    const auto flag = [&](bool& target) -> bool {
      target = true;
      return !inline_value;
    };

    bool ok = true;
    if (name == "--dry-run" || name == "-n") {
      ok = flag(o.dry_run);
    } else if (name == "--no-pause") {
      ok = flag(o.no_pause);
    } else if (name == "--plain") {
      ok = flag(o.plain);
    } else if (name == "--quiet" || name == "-q") {
      ok = flag(o.quiet);
    } else if (name == "--exit-status") {
      ok = flag(o.exit_status);
    } else if (name == "--help" || name == "-h") {
      parsed.request = ParsedArguments::Request::kHelp;
      return parsed;
    } else if (name == "--version" || name == "-V") {
      parsed.request = ParsedArguments::Request::kVersion;
      return parsed;
    } else if (name == "--config") {
      ok = takes_value(o.config) && !o.config->empty();
    } else if (name == "--netmail") {
      ok = takes_value(o.netmail) && !o.netmail->empty();
    } else if (name == "--lock") {
      ok = takes_value(o.lock) && !o.lock->empty();
    } else if (name == "--zone") {
      const std::optional<std::string> text = value();
      const std::optional<int> zone = text ? whole_number(*text, 1, 32767) : std::nullopt;
      if (!zone) return fail("option " + name + " needs a zone number from 1 to 32767");
      o.zone = static_cast<int16_t>(*zone);
    } else if (name == "--lock-wait") {
      const std::optional<std::string> text = value();
      const std::optional<int> seconds = text ? whole_number(*text, 0, 86400) : std::nullopt;
      if (!seconds) return fail("option " + name + " needs a number of seconds from 0 to 86400");
      o.lock_wait_seconds = *seconds;
    } else {
      return fail("unknown option " + name);
    }
    if (!ok) {
      return fail(inline_value && (name != "--config" && name != "--netmail" && name != "--lock")
                      ? "option " + name + " takes no value"
                      : "option " + name + " needs a value");
    }
  }
  if (o.config && o.netmail) return fail("--config and --netmail cannot go together");
  parsed.dos_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

}  // namespace novra
