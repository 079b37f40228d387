// What a fuzz target does when a rule breaks: says which, and stops the process so that
// libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace novra {

[[noreturn]] inline void broken(const std::string& why) {
  std::fprintf(stderr, "broken invariant: %s\n", why.c_str());
  std::abort();
}

inline void check(bool holds, const std::string& why) {
  if (!holds) broken(why);
}

}  // namespace novra
