// NOVRA.CFG: its first item, as a DOS text-file read takes it, names the netmail folder.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace novra {

/// Reads the first item of a text file byte by byte, as it arrives.
class FirstItemReader {
 public:
  /// Takes the next byte; false once the item is complete and no more bytes are wanted. The end
  /// of the file (its physical end or a Ctrl-Z) is simply the end of the bytes fed.
  bool feed(char c);
  /// The item; empty when the file held none.
  std::string item() const;

 private:
  enum class State { kLeading, kQuoted, kPlain, kDone };
  State state_ = State::kLeading;
  bool quoted_ = false;
  bool after_dropped_lf_ = false;
  std::string item_;
};

/// The first item of the whole text (up to a Ctrl-Z).
std::string first_item(std::string_view text);

/// NETMAIL_DIR from the first item of NOVRA.CFG in the current folder, with a backslash added
/// when it does not end in one. Failures: 53 no such file, 62 no item or an empty one, 70 access
/// denied, 75 a folder or any other failure to open or read, 57 an I/O error.
void READ_CONFIG(RunState& s);

}  // namespace novra
