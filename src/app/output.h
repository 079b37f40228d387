// Where the run's texts go, and how: as the DOS program wrote them by default; for a log
// (--plain) with LF line ends and no bells, backspaces or progress; or only the report lines,
// errors and the summary (--quiet). Diagnostics go to standard error.
//
// Every text goes through one writer (emit), which applies the DOS console rule and the log's
// rule the same way in every mode. A terminal gets every text at once, as DOS wrote it, but the
// progress text no more often than once a clock tick (about 55 ms), which only a run without
// pauses comes near. A file or a pipe gets the same bytes in fewer writes: they are kept and
// written out before every pause and every wait, after every report line, at 64 KiB, and at the
// end.
//
// A signal that ends the run (see Signals) waits while a change is made and while bytes are
// pending for the console. The writer is where the run sees it once nothing is held: what it
// holds for the console is written for as long as the signal's time lasts (about a second),
// what the console did not take by then is given up, said in one line on standard error if that
// takes it, and the signal is let through. While a change is held, its writes are bounded the
// same way and the signal goes through at the end of the hold (release_signals).
//
// With a log (--log FILE, log_to), the report lines, skip lines, error lines and the summary
// also go to the log, each at its level, whatever the mode shows (--quiet hides no skip line
// from the log), and so does every diagnostic; blank lines do not. A log that fails a write is
// said once on standard error and takes no more lines; the console's bytes are the same either
// way.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_log.h"
#include "dos/console.h"
#include "platform/platform.h"

namespace novra {

/// What a text is to the operator.
enum class Say : uint8_t {
  kHeader,    // the title lines and the "Scanning" line
  kProgress,  // the "Reading" text and its erase line
  kInfo,      // notices, "** No Files **", "End of Scan "
  kSkip,      // the line of a message or node passed over (hidden where kInfo is)
  kReport,    // the line of a changed message
  kError,     // an error of the run or of one message
  kUsage,     // the usage screen
  kSummary,   // the run summary
  kListing,   // a line of a listing: shown in every mode, written out with the rest
};

class Output {
 public:
  Output(Console& console, Console& errors, Clock& clock, Signals& signals, bool plain,
         bool quiet);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// A text and its line end.
  void line(Say say, std::string_view text);
  /// A text of several parts, one after the other, and its line end.
  void line(Say say, std::initializer_list<std::string_view> parts);
  /// A text without a line end.
  void text(Say say, std::string_view text);
  /// The progress text of a file: on a terminal not twice within one clock tick.
  void progress(std::string_view number);
  /// The same for a number of digits only (a JAM message number): no byte of it is one the
  /// console rule changes.
  void progress_digits(std::string_view number);
  /// A line of parts the caller knows to be printable ASCII: neither the console rule nor a
  /// log's rule changes such bytes, so they are appended as they are.
  void printable_line(Say say, std::initializer_list<std::string_view> parts);
  /// A line through the ordinary line output of standard output ("Command line error").
  void plain_line(Say say, std::string_view text);
  /// "novra: " and the text on standard error, at once (what is kept goes out first); in the
  /// log at `level`.
  void diagnostic(std::string_view text, LogLevel level = LogLevel::kWarning);
  /// From here on lines go to `log` too (an open one), the first after a blank line; none: no
  /// more lines go to a log.
  void log_to(RunLog* log);
  /// A line of the log's own (the run's start or end), not shown on the console.
  void log(LogLevel level, std::string_view text);
  /// Writes out what is kept: before a pause or a wait, after a report line, at the end.
  void flush();
  /// Whether standard output failed to take some of its bytes (said once on standard error).
  bool lost_output() const { return lost_ || given_up_; }
  /// The end of a hold: a signal that waits ends the run here, once what is kept is written or
  /// given up; with none waiting the signals are only let through.
  void release_signals();
  /// While set, report lines to a file or a pipe are kept like the other texts (written out at
  /// 64 KiB and at the next flush) rather than each at once: for a store that makes many changes
  /// under one lock, reporting each once it is written, without a console write per change
  /// while it holds the lock.
  void keep_report_lines(bool keep) { keep_reports_ = keep; }

 private:
  bool shows(Say say) const;
  /// The parts of a console text, for the log: kept until a line end, then written at the
  /// level of `say`, if it has one.
  void log_parts(Say say, std::initializer_list<std::string_view> parts, bool line_end);
  /// A diagnostic to standard error, and to the log.
  void say_on_errors(std::string_view text, LogLevel level);
  /// Writes bytes to standard output; the first that it does not take is said on standard error.
  void write_out(std::string_view bytes);
  /// Tells the signals whether console bytes are pending.
  void set_pending(bool pending);
  /// Nothing pending any more: a signal that came meanwhile and waits takes effect now.
  void settle();
  /// A signal waits while nothing is held: the run ends here.
  void end_if_signalled();
  /// Writes what is kept until the signal's time is up, says what was given up, and lets the
  /// signal through.
  void end_at_signal();
  /// The one writer: the parts of a text, with the console rule and, for a log, without the
  /// bytes that only move a terminal's cursor or ring it; then the line end, if any.
  void emit(Say say, std::initializer_list<std::string_view> parts, bool line_end,
            ConsoleRule rule);
  /// The progress text kept for a file or a pipe, `check` telling whether the number may hold a
  /// byte the console rule changes.
  void keep_progress(std::string_view number, bool check);

  Console& console_;
  Console& errors_;
  Clock& clock_;
  Signals& signals_;
  std::function<bool()> give_up_;  // a write cut short is not made again: the signal's time is up
  bool plain_;
  bool quiet_;
  bool keeping_;                         // standard output is no terminal: bytes are kept
  bool keep_reports_ = false;            // report lines too are kept until a flush
  std::string kept_;                     // a file or a pipe: what is not written out yet
  std::string pending_;                  // a terminal: the text being written, its buffer kept
  std::optional<uint32_t> progress_tick_;  // the tick of the last progress text shown
  bool lost_ = false;                      // standard output failed to take bytes, and was told
  bool given_up_ = false;                  // bytes not taken before a signal's time was up
  bool pending_told_ = false;              // what the signals were last told of pending bytes
  RunLog* log_ = nullptr;                  // the log, while it takes lines
  bool log_begins_ = false;                // its next line is the run's first
  std::string log_text_;                   // the start of a line the log has not had yet
};

}  // namespace novra
