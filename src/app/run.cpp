// The run: the command line, NOVRA.CFG, the header lines, the usage screen or the scan, the
// summary. A failure that ends the run is thrown from where it arises and caught here only.
#include "app/run.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/scan.h"
#include "app/summary.h"
#include "app/texts.h"
#include "app/titles.h"
#include "base/failure.h"
#include "base/text.h"
#include "cli/command_line.h"
#include "cli/config_file.h"
#include "dos/console.h"
#include "dos/timing.h"

namespace novra {
namespace {

constexpr uint16_t kTitlePauseSeconds = 8;  // 144 ticks

// The folder NOVRA.CFG names; the current one ("") when there is no NOVRA.CFG.
std::string netmail_folder(FileSystem& files) {
  ConfigResult config = read_config(files);
  switch (config.status) {
    case ConfigResult::Status::kFound: return std::move(config.folder);
    case ConfigResult::Status::kMissing: return "";
    case ConfigResult::Status::kFailed: break;
  }
  throw Failure{config.failure, Stage::kSetUp};
}

void print_header_lines(Console& console, Clock& clock, std::string_view folder) {
  const TitleLines titles = title_lines();
  print_line(console, titles.first);
  delay_seconds(clock, kTitlePauseSeconds);
  print_line(console, "");
  print_line(console, titles.second);
  print_line(console, "");
  // The line and its CR LF must fit a DOS text.
  const std::optional<std::string> scanning =
      join_within_limit({texts::kScanning, texts::shown(folder), texts::kScanningEnd, "\r\n"});
  if (!scanning) throw Failure{kOutOfTextSpace, Stage::kSetUp};
  print_text(console, *scanning);
  print_line(console, "");
}

void show_usage(Console& console) {
  for (std::string_view line : texts::kUsage) print_line(console, line);
}

void print_error_report(Console& console, const Failure& failure) {
  print_line(console, "");
  print_text(console, texts::unexpected_error(rings_bell(failure.stage), failure.number));
  print_line(console, texts::at_location(location_of(failure.stage)));
  print_line(console, "");
}

int run(const Platform& platform, const std::vector<std::string>& args) {
  Console& console = platform.console;
  const std::string start_time = time_of_day(platform.clock);
  const auto finish = [&](const Totals& totals) {
    return finish_run(console, platform.clock, start_time, totals);
  };

  const std::optional<std::string> tail = command_tail(args);
  if (!tail) throw Failure{kOutOfTextSpace, Stage::kStartUp};
  const SplitResult split = split_command_line(*tail);
  switch (split.status) {
    case SplitResult::Status::kSplit: break;
    case SplitResult::Status::kTooLong: throw Failure{kOutOfTextSpace, Stage::kStartUp};
    case SplitResult::Status::kOneWord:
      // Not even two words: the usage screen at once, without NOVRA.CFG or the header lines.
      show_usage(console);
      return finish(Totals{});
  }
  if (split.bare_node_rejected) print_plain_line(console, texts::kCommandLineError);

  const std::string folder = netmail_folder(platform.files);
  print_header_lines(console, platform.clock, folder);
  const Selection& selection = split.selection;
  if (selection.tail.empty()) {
    show_usage(console);
    return finish(Totals{});
  }

  const ScanResult scan = scan_folder(platform, folder, selection);
  switch (scan.end) {
    case ScanResult::End::kCompleted: break;
    case ScanResult::End::kSwitchConflict: return 0;  // no summary
    case ScanResult::End::kNoPoint: show_usage(console); break;
  }
  return finish(scan.totals);
}

}  // namespace

int run_novra(const Platform& platform, const std::vector<std::string>& args) {
  try {
    return run(platform, args);
  } catch (const Failure& failure) {
    print_error_report(platform.console, failure);
    return 0;
  } catch (const std::exception& e) {
    print_diagnostic(platform.errors, std::string("internal error: ") + e.what());
    return kInternalErrorStatus;
  }
}

}  // namespace novra
