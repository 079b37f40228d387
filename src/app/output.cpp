// The run's output.
#include "app/output.h"

#include <array>
#include <cstring>
#include <utility>

#include "app/texts.h"

namespace novra {
namespace {

// What is kept goes out at the latest at this size, so that a long run without pauses streams.
constexpr std::size_t kKeepAtMost = 64 * 1024;

// The progress text before the number, the same for every message: joined once, at compile
// time.
constexpr std::size_t kProgressLeadSize =
    texts::kFourteenBlanks.size() + texts::kBackspaces.size() + texts::kReading.size();
constexpr std::array<char, kProgressLeadSize> kProgressLead = [] {
  std::array<char, kProgressLeadSize> lead{};
  std::size_t at = 0;
  for (const std::string_view part : {texts::kFourteenBlanks, texts::kBackspaces, texts::kReading}) {
    for (const char c : part) lead[at++] = c;
  }
  return lead;
}();

// The level a console text has in the log; none for one the log leaves out: the title lines and
// the "Scanning" line (the run's first line names its arguments), the progress text, the
// notices, "** No Files **" and "End of Scan " (the summary counts), the usage screen and a
// listing.
std::optional<LogLevel> log_level(Say say) {
  switch (say) {
    case Say::kReport: return LogLevel::kEvent;
    case Say::kError: return LogLevel::kError;
    case Say::kSkip: return LogLevel::kWarning;
    case Say::kSummary: return LogLevel::kNote;
    case Say::kHeader:
    case Say::kInfo:
    case Say::kProgress:
    case Say::kUsage:
    case Say::kListing: break;
  }
  return std::nullopt;
}

// A piece of a line copied without a call for the few bytes most pieces have (a number, an
// address, the words of a report line): two overlapping loads and stores of a fixed size.
inline char* put_piece(char* out, std::string_view piece) {
  const char* const from = piece.data();
  const std::size_t n = piece.size();
  if (n > 16) {
    std::memcpy(out, from, n);
  } else if (n >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
  }
  return out + n;
}

}  // namespace

Output::Output(Console& console, Console& errors, Clock& clock, Signals& signals, bool plain,
               bool quiet)
    : console_(console),
      errors_(errors),
      clock_(clock),
      signals_(signals),
      give_up_([&signals] { return signals.waiting() && signals.time_up(); }),
      plain_(plain),
      quiet_(quiet),
      keeping_(!console.is_terminal()) {}

Output::~Output() { flush(); }

bool Output::shows(Say say) const {
  if (plain_ && say == Say::kProgress) return false;
  if (quiet_ && (say == Say::kHeader || say == Say::kProgress || say == Say::kInfo ||
                 say == Say::kSkip)) {
    return false;
  }
  return true;
}

void Output::log_to(RunLog* log) {
  log_ = log != nullptr && log->is_open() ? log : nullptr;
  log_begins_ = true;
  log_text_.clear();
}

void Output::log(LogLevel level, std::string_view text) {
  RunLog* const to = log_;
  if (to == nullptr) return;
  const SysErr err = to->write(level, text, std::exchange(log_begins_, false));
  if (err == SysErr::kNone) return;
  // Said once, at once (a flush here could let a signal through in the middle of a text): the
  // log takes no more lines.
  log_ = nullptr;
  print_diagnostic(errors_, texts::log_not_written(to->path(), err), give_up_);
}

void Output::log_parts(Say say, std::initializer_list<std::string_view> parts, bool line_end) {
  if (log_ == nullptr) return;
  const std::optional<LogLevel> level = log_level(say);
  if (!level) return;
  for (const std::string_view part : parts) log_text_.append(part);
  if (!line_end) return;
  const std::string text = std::exchange(log_text_, std::string());
  // A blank line of the console is none of the log's.
  if (text.find_first_not_of(" \a\b") != std::string::npos) log(*level, text);
}

void Output::emit(Say say, std::initializer_list<std::string_view> parts, bool line_end,
                  ConsoleRule rule) {
  end_if_signalled();
  log_parts(say, parts, line_end);
  if (!shows(say)) return;
  // Told before the bytes are there: a signal that comes in between waits for them.
  set_pending(true);
  std::string& to = keeping_ ? kept_ : pending_;
  const std::size_t at = to.size();
  if (!plain_) {
    // The buffer grows once for all the parts (a report line has five).
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    to.resize(at + size);
    char* out = to.data() + at;
    for (const std::string_view part : parts) {
      part.copy(out, part.size());
      out += part.size();
    }
  } else {
    // A log gets the same lines without the bytes that only move a terminal's cursor or ring it.
    for (const std::string_view part : parts) {
      for (const char c : part) {
        if (c != '\a' && c != '\b') to += c;
      }
    }
  }
  apply_rule(to, at, rule);
  if (line_end) to.append(plain_ ? "\n" : "\r\n");
  if (!keeping_) {
    write_out(to);
    to.clear();
    settle();
    return;
  }
  if ((say == Say::kReport && !keep_reports_) || kept_.size() >= kKeepAtMost) flush();
}

void Output::flush() {
  end_if_signalled();
  if (kept_.empty()) return;
  write_out(kept_);
  kept_.clear();
  settle();
}

// The run goes on as DOS went on past a console it could not write; the operator is told once.
// A write cut short by a signal is made again, as every call is, unless the signal waits to end
// the run and its time is up: a pipe that nobody reads would keep the write forever. Once the
// time is up a write is still tried, but never waited for.
void Output::write_out(std::string_view bytes) {
  const ConsoleWrite written = write_bytes(console_, bytes, give_up_);
  switch (written.outcome) {
    case ConsoleWrite::Outcome::kWritten: return;
    case ConsoleWrite::Outcome::kGivenUp: given_up_ = true; return;
    case ConsoleWrite::Outcome::kTookNothing:
    case ConsoleWrite::Outcome::kFailed: break;
  }
  if (lost_) return;
  lost_ = true;
  say_on_errors(texts::output_lost(written), LogLevel::kError);
}

void Output::set_pending(bool pending) {
  if (pending == pending_told_) return;
  pending_told_ = pending;
  signals_.output_pending(pending);
}

void Output::settle() {
  set_pending(false);
  end_if_signalled();
}

void Output::end_if_signalled() {
  if (signals_.waiting() && !signals_.held()) end_at_signal();
}

void Output::end_at_signal() {
  if (!kept_.empty()) {
    write_out(kept_);
    kept_.clear();
  }
  if (given_up_) say_on_errors(texts::output_given_up(), LogLevel::kError);
  set_pending(false);
  log(LogLevel::kError, kEndedBySignal);
  signals_.release();
}

void Output::release_signals() {
  if (signals_.waiting()) {
    end_at_signal();
    return;
  }
  signals_.release();
}

void Output::line(Say say, std::string_view text) { emit(say, {text}, true, ConsoleRule::kDirect); }

void Output::line(Say say, std::initializer_list<std::string_view> parts) {
  emit(say, parts, true, ConsoleRule::kDirect);
}

void Output::text(Say say, std::string_view text) {
  emit(say, {text}, false, ConsoleRule::kDirect);
}

void Output::progress(std::string_view number) {
  end_if_signalled();
  if (!shows(Say::kProgress)) return;
  if (!keeping_) {
    // A person cannot read a text that stands for less than a tick.
    const uint32_t tick = clock_.ticks();
    if (progress_tick_ == tick) return;
    progress_tick_ = tick;
    emit(Say::kProgress, {std::string_view(kProgressLead.data(), kProgressLead.size()), number,
                          texts::kBackspaces},
         false, ConsoleRule::kDirect);
    return;
  }
  keep_progress(number, true);
}

void Output::progress_digits(std::string_view number) {
  if (!keeping_ || signals_.waiting() || !shows(Say::kProgress)) {
    progress(number);
    return;
  }
  keep_progress(number, false);
}

// Kept, as emit keeps it, without its general steps: a long walk makes this text for every
// message, and the text is the same but for the number (never plain here: plain has none).
// The buffer grows once for the whole text, and the parts of known size are copied inline.
void Output::keep_progress(std::string_view number, bool check) {
  set_pending(true);
  const std::size_t at = kept_.size();
  constexpr std::size_t kLead = kProgressLead.size();
  constexpr std::size_t kBack = texts::kBackspaces.size();
  kept_.resize(at + kLead + number.size() + kBack);
  char* const out = kept_.data() + at;
  std::memcpy(out, kProgressLead.data(), kLead);
  std::memcpy(put_piece(out + kLead, number), texts::kBackspaces.data(), kBack);
  // Only the number can hold a 0xFF.
  if (check && !texts::is_printable_ascii(number)) {
    apply_rule(kept_, at + kLead, ConsoleRule::kDirect);
  }
  if (kept_.size() >= kKeepAtMost) flush();
}

void Output::printable_line(Say say, std::initializer_list<std::string_view> parts) {
  if (!keeping_ || signals_.waiting()) {
    emit(say, parts, true, ConsoleRule::kDirect);
    return;
  }
  // The log gets the line as emit gives it (the same parts: no rule changes them).
  log_parts(say, parts, true);
  if (!shows(say)) return;
  set_pending(true);
  const std::string_view end = plain_ ? "\n" : "\r\n";
  std::size_t size = end.size();
  for (const std::string_view part : parts) size += part.size();
  const std::size_t at = kept_.size();
  kept_.resize(at + size);
  char* out = kept_.data() + at;
  for (const std::string_view part : parts) out = put_piece(out, part);
  put_piece(out, end);
  if ((say == Say::kReport && !keep_reports_) || kept_.size() >= kKeepAtMost) flush();
}

void Output::plain_line(Say say, std::string_view text) {
  emit(say, {text}, true, ConsoleRule::kLineOutput);
}

void Output::diagnostic(std::string_view text, LogLevel level) {
  flush();
  say_on_errors(text, level);
}

void Output::say_on_errors(std::string_view text, LogLevel level) {
  print_diagnostic(errors_, text, give_up_);
  log(level, text);
}

}  // namespace novra
