// Console output over the platform's console.
#include "dos/console.h"

#include <cstring>


namespace novra {

void apply_rule(std::string& bytes, std::size_t from, ConsoleRule rule) {
  if (rule != ConsoleRule::kDirect || from >= bytes.size()) return;
  // Most texts hold no 0xFF: memchr finds that at once.
  char* at = bytes.data() + from;
  char* const end = bytes.data() + bytes.size();
  while ((at = static_cast<char*>(std::memchr(at, '\xFF', static_cast<std::size_t>(end - at)))) !=
         nullptr) {
    *at++ = ' ';
  }
}

ConsoleWrite write_bytes(Console& console, std::string_view bytes,
                         const std::function<bool()>& give_up) {
  for (std::size_t done = 0; done < bytes.size();) {
    const Result<std::size_t> r = console.write(bytes.substr(done));
    if (!r.ok()) {
      if (r.err() != SysErr::kInterrupted) return {ConsoleWrite::Outcome::kFailed, r.err()};
      if (give_up && give_up()) return {ConsoleWrite::Outcome::kGivenUp};
      continue;
    }
    if (*r == 0) return {ConsoleWrite::Outcome::kTookNothing};
    done += *r;
  }
  return {};
}

void print_diagnostic(Console& errors, std::string_view text,
                      const std::function<bool()>& give_up) {
  std::string line = "novra: ";
  line.append(text);
  line.append("\n");
  // Where diagnostics cannot go, nothing more can be said.
  (void)write_bytes(errors, line, give_up);
}

}  // namespace novra
