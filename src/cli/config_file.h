// NOVRA.CFG: its first item, as a DOS text-file read takes it, names the netmail folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/platform.h"

namespace novra {

/// Reads the first item of a text file byte by byte, as it arrives: blanks skipped, then either
/// a quoted item up to the next quote, or an item up to a comma, a CR or a line feed, NULs
/// dropped, leading tabs and blanks and trailing blanks removed. A DOS text read took a line feed
/// for no line end and dropped it, joining a Linux editor's next line to the folder's name; here
/// it ends the line as a CR does, and a CR LF file reads as it did.
class FirstItemReader {
 public:
  /// Takes the next byte; false once the item is complete, or too long, and no more bytes are
  /// wanted. The end of the file (its physical end or a Ctrl-Z) is simply the end of the bytes.
  bool feed(char c);
  /// The item; empty when the file held none.
  std::string item() const;
  /// The item grew past the 32,767-byte text limit.
  bool too_long() const { return too_long_; }

 private:
  bool take(char c);

  enum class State { kLeading, kQuoted, kPlain, kDone };
  State state_ = State::kLeading;
  bool quoted_ = false;
  bool too_long_ = false;
  std::string item_;
};

/// The netmail folder a configuration file names.
struct ConfigFolder {
  std::string folder;  // the first item, ending in one backslash
  std::string item;    // the first item as the file holds it, for what is said of the folder
};

/// Why a configuration file names no folder, with the DOS run-time error a run reports of it.
struct ConfigRefusal {
  enum class Reason : uint8_t {
    kMissing,   // there is no NOVRA.CFG in the current folder (no error: the folder is scanned)
    kNoItem,    // the file holds no first item (62)
    kTooLong,   // the item, or the folder made of it, passes the 32,767-byte text limit (14)
    kNotRead,   // the file could not be opened or read, or is no regular file: 70 access
                // denied, 57 a failing device, 53 no such file, 75 a folder or any other failure
    kSymbolicLink,  // its name is a symbolic link, which is never followed (75)
  };
  Reason reason = Reason::kMissing;
  int16_t failure = 0;
};

/// What a configuration read gives: the folder, or why not.
using ConfigRead = std::variant<ConfigFolder, ConfigRefusal>;

/// Reads NOVRA.CFG in the current folder of `files`: its exact name first, then any other
/// spelling of it; only a regular file that its name is (read_shared: a symbolic link is
/// refused, never followed), and at most its first MiB. An empty first item names no folder and
/// is refused like a file without one.
ConfigRead read_config(FileSystem& files);

/// The same for a file the operator named: that path only (links among its folders are
/// followed, its own name never is); a missing file is kNotRead (53).
ConfigRead read_config_file(FileSystem& files, const std::string& path);

/// A folder path as NOVRA.CFG's first item gives it, with the backslash the scan puts names
/// after; none when that passes the text limit.
std::optional<std::string> folder_of_item(std::string item);

}  // namespace novra
