// Console output over the platform's console.
#include "dos/console.h"

#include <string>

namespace novra {

void write_bytes(Console& console, std::string_view bytes) {
  while (!bytes.empty()) {
    const Result<std::size_t> r = unless_interrupted([&] { return console.write(bytes); });
    // A closed pipe or a full disk is not noticed, as on DOS: the run goes on.
    if (!r.ok() || *r == 0) return;
    bytes.remove_prefix(*r);
  }
}

std::string dos_bytes(std::string_view text) {
  std::string converted(text);
  for (char& c : converted) {
    if (c == '\xFF') c = ' ';
  }
  return converted;
}

void print_text(Console& console, std::string_view text) {
  if (text.find('\xFF') == std::string_view::npos) {
    write_bytes(console, text);
    return;
  }
  write_bytes(console, dos_bytes(text));
}

void print_line(Console& console, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  print_text(console, line);
}

void print_plain_line(Console& console, std::string_view text) {
  std::string line(text);
  line.append("\r\n");
  write_bytes(console, line);
}

void print_diagnostic(Console& errors, std::string_view text) {
  std::string line = "novra: ";
  line.append(text);
  line.append("\n");
  write_bytes(errors, line);
}

}  // namespace novra
