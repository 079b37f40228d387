// The two title lines, carried in the program encoded and decoded at start-up.
#pragma once

#include <string>

namespace novra {

struct TitleLines {
  std::string first;
  std::string second;
};

/// The title lines decoded from the form the program image keeps them in.
TitleLines title_lines();

}  // namespace novra
