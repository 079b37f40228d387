// The run's output.
#include "app/output.h"

#include "app/texts.h"
#include "dos/console.h"

namespace novra {
namespace {

// What is kept goes out at the latest at this size, so that a long run without pauses streams.
constexpr std::size_t kKeepAtMost = 64 * 1024;

}  // namespace

Output::Output(Console& console, Console& errors, Clock& clock, bool plain, bool quiet)
    : console_(console),
      errors_(errors),
      clock_(clock),
      plain_(plain),
      quiet_(quiet),
      keeping_(!console.is_terminal()) {}

Output::~Output() { flush(); }

bool Output::shows(Say say) const {
  if (plain_ && say == Say::kProgress) return false;
  if (quiet_ && (say == Say::kHeader || say == Say::kProgress || say == Say::kInfo)) return false;
  return true;
}

// A log gets the same lines without the bytes that only move a terminal's cursor or ring it.
std::string Output::for_log(std::string_view text) const {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (c != '\a' && c != '\b') kept += c;
  }
  return kept;
}

void Output::put(std::string_view bytes) {
  if (!keeping_) {
    write_bytes(console_, bytes);
    return;
  }
  kept_.append(bytes);
  if (kept_.size() >= kKeepAtMost) flush();
}

void Output::flush() {
  if (kept_.empty()) return;
  write_bytes(console_, kept_);
  kept_.clear();
}

void Output::line(Say say, std::string_view text) {
  if (!shows(say)) return;
  if (plain_) {
    put_dos(for_log(text), "\n");
  } else {
    put_dos(text, "\r\n");
  }
  if (say == Say::kReport) flush();
}

void Output::text(Say say, std::string_view text) {
  if (!shows(say)) return;
  if (plain_) {
    put_dos(for_log(text), "");
  } else {
    put_dos(text, "");
  }
}

void Output::progress(std::string_view number) {
  if (!shows(Say::kProgress)) return;
  if (!keeping_) {
    // A person cannot read a text that stands for less than a tick.
    const uint32_t tick = clock_.ticks();
    if (progress_tick_ == tick) return;
    progress_tick_ = tick;
    put_dos(texts::progress(number), "");
    return;
  }
  // Kept: the parts go straight where they are kept (a name holds no 0xFF).
  kept_.append(texts::kFourteenBlanks).append(texts::kBackspaces).append("Reading ");
  kept_.append(number).append(texts::kBackspaces);
  if (kept_.size() >= kKeepAtMost) flush();
}

// The text as DOS direct console output writes it (0xFF as a blank) and its line end, kept or
// written as one.
void Output::put_dos(std::string_view text, std::string_view end) {
  if (!keeping_) {
    write_bytes(console_, dos_bytes(std::string(text).append(end)));
    return;
  }
  const std::size_t at = kept_.size();
  kept_.append(text).append(end);
  for (std::size_t i = kept_.find('\xFF', at); i != std::string::npos; i = kept_.find('\xFF', i)) {
    kept_[i] = ' ';
  }
  if (kept_.size() >= kKeepAtMost) flush();
}

void Output::plain_line(Say say, std::string_view text) {
  if (!shows(say)) return;
  put(std::string(text) + (plain_ ? "\n" : "\r\n"));
}

void Output::diagnostic(std::string_view text) {
  flush();
  print_diagnostic(errors_, text);
}

}  // namespace novra
