// Console output over the platform's console, and the number text of messages.
#include "dos/console.h"

#include "base/failure.h"
#include "base/text.h"

namespace novra {
namespace {

void write_all(Console& console, std::string_view bytes) {
  while (!bytes.empty()) {
    const IoResult r = console.write(bytes);
    if (r.err == SysErr::kInterrupted) continue;
    // A closed pipe or a full disk is not noticed, as on DOS: the run goes on.
    if (r.err != SysErr::kNone || r.count == 0) return;
    bytes.remove_prefix(r.count);
  }
}

}  // namespace

void DOS_WRITE_STRING(Console& console, std::string_view text) {
  if (text.empty()) return;
  if (text.find('\xFF') == std::string_view::npos) {
    write_all(console, text);
    return;
  }
  std::string converted(text);
  for (char& c : converted) {
    if (c == '\xFF') c = ' ';
  }
  write_all(console, converted);
}

void PRINT_LINE(Console& console, std::string_view text) {
  if (text.size() + 2 > kMaxTextLength) raise_failure(kOutOfTextSpace, 2);
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  DOS_WRITE_STRING(console, line);
}

void PRINT_TEXT(Console& console, std::string_view text) { DOS_WRITE_STRING(console, text); }

void write_plain_line(Console& console, std::string_view text) {
  std::string line(text);
  line.append("\r\n");
  write_all(console, line);
}

std::string NUMBER_TEXT(int32_t number) {
  const int64_t wide = number;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  return (wide < 0 ? "-" : " ") + digits;
}

}  // namespace novra
