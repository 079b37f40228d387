// The names of a file attach's subject.
#include "mail/attached_files.h"

namespace novra {

// The names are views into the subject's own bytes, valid only while those are; a run of blanks
// yields no empty name.
std::vector<std::string_view> attached_names(std::string_view subject) {
  // Without a NUL, find gives npos and substr keeps the whole subject.
  subject = subject.substr(0, subject.find('\0'));
  std::vector<std::string_view> names;
  std::size_t at = 0;
  while (at < subject.size()) {
    const std::size_t start = subject.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = subject.find_first_of(" \t", start);
    names.push_back(subject.substr(start, end == std::string_view::npos ? end : end - start));
    at = end == std::string_view::npos ? subject.size() : end;
  }
  return names;
}

bool names_file_beside(std::string_view name) {
  // Dots count only as the whole name: "..a" passes, "../a" fails by its slash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

}  // namespace novra
