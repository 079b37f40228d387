// Console output over the platform's console.
#include "dos/console.h"

#include <cstring>

#include "platform/transfer.h"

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
  const Transfer t = transfer(bytes.size(), bytes.size(),
                              [&](std::size_t done) { return console.write(bytes.substr(done)); });
  if (t.err != SysErr::kNone) return t.err;
  return t.total < bytes.size() ? SysErr::kNoSpace : SysErr::kNone;
}

void print_diagnostic(Console& errors, std::string_view text) {
  std::string line = "novra: ";
  line.append(text);
  line.append("\n");
  (void)write_bytes(errors, line);  // where diagnostics cannot go, nothing more can be said
}

}  // namespace novra
