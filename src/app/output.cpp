// The run's output.
#include "app/output.h"

#include <string>

#include "dos/console.h"

namespace novra {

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

void Output::line(Say say, std::string_view text) {
  if (!shows(say)) return;
  if (!plain_) {
    print_line(console_, text);
    return;
  }
  print_text(console_, for_log(text) + "\n");
}

void Output::text(Say say, std::string_view text) {
  if (!shows(say)) return;
  print_text(console_, plain_ ? for_log(text) : std::string(text));
}

void Output::plain_line(Say say, std::string_view text) {
  if (!shows(say)) return;
  if (!plain_) {
    print_plain_line(console_, text);
    return;
  }
  print_text(console_, std::string(text) + "\n");
}

void Output::diagnostic(std::string_view text) { print_diagnostic(errors_, text); }

}  // namespace novra
