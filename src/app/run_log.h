// The run's log (--log FILE), in the form binkd writes its own, so that one tail or grep reads
// both: "+ 31 Dec 22:30:01 [1234] CRASHing #17 to 2:250/10.0", a level character, the local
// date and time, the process id and the text, with a blank line before each run's first line.
//
// The file is opened anew for each run, for appending only, so that logrotate may move it away
// between two runs; it is never opened through a symbolic link that its name is, never blocks
// the run (a pipe without a reader), and is never anything but a regular file. Each line goes
// out in one write at the file's end: the lines of runs writing at the same time never mix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace novra {

/// binkd's level characters, as its log shows them.
enum class LogLevel : char {
  kError = '!',    // the run, or its store, failed
  kWarning = '?',  // a message or node passed over, or something odd the run went past
  kEvent = '+',    // a change, the run's start and end
  kNote = '-',     // the summary
};

/// One line of the log and its line feed. The text's bytes that are no printable text are shown
/// escaped, as shown() does (a line feed in a name cannot start a line of its own); bells and
/// backspaces, which only ring or move a terminal, are left out, and so are blanks at either end.
std::string log_line(LogLevel level, const LocalTime& time, uint32_t process,
                     std::string_view text);

/// The text of a run's first line: the program's name and version and its arguments, as binkd
/// writes its BEGIN line ("BEGIN, novra 1.0.0 --log novra.log 250/10 /C").
std::string begin_text(const std::vector<std::string>& args);
/// The text of a run's last line: its exit status...
std::string end_text(int status);
/// ...or the signal that ends it, where the run lets a signal through that waited for a change
/// or for console bytes (one that comes while nothing waits ends the process at once, without
/// a last line).
inline constexpr std::string_view kEndedBySignal = "END, ended by a signal";

/// Why a log cannot be opened: what its name stands for (NOVRA's verdict on it), or, for
/// kFailed, what the system said.
struct LogRefusal {
  enum class Why : uint8_t {
    kLink,        // a symbolic link: never followed
    kFolder,
    kNotRegular,  // a pipe, a device or a socket
    kOtherNames,  // a file with other names as well (a hard link): never written through
    kFailed,      // the open or its status call failed with `err`
  };
  Why why;
  SysErr err = SysErr::kNone;
};

class RunLog {
 public:
  RunLog(FileSystem& files, Clock& clock, uint32_t process)
      : files_(files), clock_(clock), process_(process) {}
  ~RunLog() { close(); }
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  /// Opens the log; none, or why it cannot be one.
  std::optional<LogRefusal> open(const std::string& path);
  bool is_open() const { return handle_ >= 0; }
  const std::string& path() const { return path_; }

  /// Appends one line, the run's first after a blank line (in the same write): kNone, or the
  /// error of a write that failed or was cut short, after which the log is closed.
  SysErr write(LogLevel level, std::string_view text, bool run_begins = false);

 private:
  void close();

  FileSystem& files_;
  Clock& clock_;
  uint32_t process_;
  std::string path_;
  int handle_ = -1;
};

}  // namespace novra
