// The run's log.
#include "app/run_log.h"

#include "app/texts.h"
#include "base/text.h"

namespace novra {
namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void append_two_digits(std::string& to, int value) {
  if (value < 0 || value > 99) value = 0;
  to += static_cast<char>('0' + value / 10);
  to += static_cast<char>('0' + value % 10);
}

// What a status says of the log's name: none for a regular file of one name, else why it cannot
// be the log. A file with other names as well may be another file's name that someone who may
// write the log's folder put there (/etc/passwd, linked): a run of root never writes through it.
std::optional<LogRefusal> why_no_log(const FileStatus& status) {
  switch (status.kind) {
    case EntryKind::kRegular:
      if (status.names > 1) return LogRefusal{LogRefusal::Why::kOtherNames};
      return std::nullopt;
    case EntryKind::kLink: return LogRefusal{LogRefusal::Why::kLink};
    case EntryKind::kFolder: return LogRefusal{LogRefusal::Why::kFolder};
    case EntryKind::kOther:
    case EntryKind::kUnknown: break;
  }
  return LogRefusal{LogRefusal::Why::kNotRegular};
}

}  // namespace

std::string log_line(LogLevel level, const LocalTime& time, uint32_t process,
                     std::string_view text) {
  std::string without_bells;
  without_bells.reserve(text.size());
  for (const char c : text) {
    if (c != '\a' && c != '\b') without_bells += c;
  }
  // binkd's form: "%c %02d %s %02d:%02d:%02d [%u] %s".
  std::string line(1, static_cast<char>(level));
  line += ' ';
  append_two_digits(line, time.day);
  line += ' ';
  line += time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "???";
  line += ' ';
  append_two_digits(line, time.hour);
  line += ':';
  append_two_digits(line, time.minute);
  line += ':';
  append_two_digits(line, time.second);
  line += " [";
  line += std::to_string(process);
  line += "] ";
  line += texts::shown(trim_blanks(without_bells));
  line += '\n';
  return line;
}

std::string begin_text(const std::vector<std::string>& args) {
  std::string version = texts::version();
  while (!version.empty() && version.back() == '\n') version.pop_back();
  std::string text = "BEGIN, " + version;
  for (const std::string& arg : args) text.append(" ").append(arg);
  return text;
}

std::string end_text(int status) { return "END, exit status " + std::to_string(status); }

std::optional<LogRefusal> RunLog::open(const std::string& path) {
  path_ = path;
  // What the name stands for is looked at first, so that a device is never opened; what was
  // opened is looked at again, since the name may stand for another file by then (and only an
  // open file's status tells its names on every system).
  const Result<FileStatus> named =
      unless_interrupted([&] { return files_.stat_in(kNoFolder, path); });
  if (named.ok()) {
    if (std::optional<LogRefusal> refused = why_no_log(*named)) return refused;
  }
  const Result<int> opened = unless_interrupted([&] { return files_.open_for_append(path); });
  if (!opened.ok()) return LogRefusal{LogRefusal::Why::kFailed, opened.err()};
  handle_ = *opened;
  const Result<FileStatus> status = files_.stat_open(handle_);
  const std::optional<LogRefusal> refused =
      status.ok() ? why_no_log(*status) : LogRefusal{LogRefusal::Why::kFailed, status.err()};
  if (refused) close();
  return refused;
}

SysErr RunLog::write(LogLevel level, std::string_view text, bool run_begins) {
  if (!is_open()) return SysErr::kBadHandle;
  std::string bytes = run_begins ? "\n" : "";
  bytes += log_line(level, clock_.local_time(), process_, text);
  const Result<std::size_t> written =
      unless_interrupted([&] { return files_.append_to(handle_, bytes.data(), bytes.size()); });
  if (written.ok() && *written == bytes.size()) return SysErr::kNone;
  // A regular file takes less than a whole write only when it is full or at its size limit.
  close();
  return written.ok() ? SysErr::kNoSpace : written.err();
}

void RunLog::close() {
  if (handle_ < 0) return;
  (void)files_.close(handle_);
  handle_ = -1;
}

}  // namespace novra
