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

SysErr write_bytes(Console& console, std::string_view bytes) {
  while (!bytes.empty()) {
    const Result<std::size_t> r = unless_interrupted([&] { return console.write(bytes); });
    if (!r.ok()) return r.err();
    if (*r == 0) return SysErr::kNoSpace;
    bytes.remove_prefix(*r);
  }
  return SysErr::kNone;
}

void print_diagnostic(Console& errors, std::string_view text) {
  std::string line = "novra: ";
  line.append(text);
  line.append("\n");
  (void)write_bytes(errors, line);  // where diagnostics cannot go, nothing more can be said
}

}  // namespace novra
