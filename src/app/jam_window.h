// What the JAM store and its listing read a base through: where the base is, a window of a
// file's bytes (the index, the headers), the bound of a header's subfields, and the failure that
// names the base's file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "dos/dos_errors.h"
#include "dos/message_file.h"
#include "platform/result.h"

namespace novra {

/// Where a base is: its folder as a platform path ("" for the current one, else ending in "/"),
/// and the name its files share before ".jhr" and ".jdx".
struct JamBasePath {
  std::string folder;
  std::string name;

  std::string file(std::string_view extension) const { return folder + name + std::string(extension); }
};

/// A failing device in a call on the base's file of `extension` ends the run, naming the file.
inline void throw_if_critical_in(SysErr err, DosCall call, Stage stage, const JamBasePath& base,
                                 std::string_view extension) {
  if (err != SysErr::kNone) throw_if_critical(err, call, stage, BaseFile{base.file(extension)});
}

// No netmail header has subfields near this size; a SubfieldLen past it is a broken or hostile
// header, which is not read.
constexpr std::size_t kMaxSubfieldBytes = 1024 * 1024;

/// The bytes of a file, read a window at a time from where they are asked for.
class FileWindow {
 public:
  using Read = Result<std::size_t> (MessageFile::*)(int64_t, std::size_t, std::string&);
  /// `path` names the file in the failure a failing device ends the run with.
  FileWindow(MessageFile& file, Read read, std::size_t size, std::string path)
      : file_(file), read_(read), size_(size), path_(std::move(path)) {}

  /// The bytes from `offset` on: `want` of them, fewer only where the file ends.
  std::string_view at(uint64_t offset, std::size_t want) {
    const bool inside = loaded_ && offset >= start_ && offset - start_ <= bytes_.size();
    if (!inside || (bytes_.size() - (offset - start_) < want && !ended_)) {
      load(offset, std::max(want, size_));
    }
    const auto from = static_cast<std::size_t>(offset - start_);
    return std::string_view(bytes_).substr(from, std::min(want, bytes_.size() - from));
  }

  /// Bytes written at `offset` in the file: the copy held keeps telling what the file holds.
  void written(uint64_t offset, std::string_view bytes) {
    if (!loaded_ || offset < start_ || offset - start_ >= bytes_.size()) return;
    const auto from = static_cast<std::size_t>(offset - start_);
    bytes.copy(bytes_.data() + from, std::min(bytes.size(), bytes_.size() - from));
  }

 private:
  void load(uint64_t offset, std::size_t size) {
    const Result<std::size_t> read = (file_.*read_)(static_cast<int64_t>(offset), size, bytes_);
    if (!read.ok()) throw_if_critical(read.err(), DosCall::kRead, Stage::kMessage, BaseFile{path_});
    start_ = offset;
    loaded_ = true;
    // What an ordinary error leaves unread counts as past the end.
    ended_ = bytes_.size() < size;
  }

  MessageFile& file_;
  Read read_;
  std::size_t size_;  // how much one read brings in at least
  std::string path_;
  uint64_t start_ = 0;
  std::string bytes_;
  bool loaded_ = false;
  bool ended_ = false;  // the file ends inside the window
};

}  // namespace novra
