// What tests look for in an outbound's files.
#include "support/outbound_files.h"

#include "bso/outbound_name.h"

namespace novra {

int occurrences(const std::string& bytes, const std::string& text) {
  int n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

bool sendable(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return parse_outbound_name(slash == std::string::npos ? path : path.substr(slash + 1)).has_value();
}

}  // namespace novra
