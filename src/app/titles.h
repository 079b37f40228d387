// The two title lines, carried in the program encoded and decoded at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace novra {

struct TitleLines {
  std::string first;
  std::string second;
};

/// What a run works on, which its second title line names.
enum class TitledStore : uint8_t {
  kFolder,    // *.MSG messages: the DOS program's line
  kJam,       // the messages of a JAM base
  kOutbound,  // the outbound's packed mail, node by node
  kFolderAndOutbound,  // *.MSG messages, then the outbound's packed mail
  kJamAndOutbound,     // a JAM base's messages, then the outbound's packed mail
};

/// The title lines decoded from the form the program image keeps them in.
TitleLines title_lines(TitledStore store = TitledStore::kFolder);

}  // namespace novra
