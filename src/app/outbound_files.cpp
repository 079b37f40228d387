// Whole reads and writes of an open file of the outbound, in bounded pieces.
#include "app/outbound_files.h"

#include <algorithm>

#include "platform/transfer.h"

namespace novra {

Result<std::string> read_whole(FileSystem& files, int handle, int64_t size) {
  const auto wanted = static_cast<std::size_t>(size);
  std::string bytes;
  while (bytes.size() < wanted) {
    const std::size_t at = bytes.size();
    const std::size_t piece = std::min(kReadPiece, wanted - at);
    bytes.resize(at + piece);
    const Transfer t = transfer(piece, piece, [&](std::size_t done) {
      return files.read_at(handle, static_cast<int64_t>(at + done), bytes.data() + at + done,
                           piece - done);
    });
    bytes.resize(at + t.total);
    if (t.err != SysErr::kNone) return t.err;
    if (t.total < piece) break;
  }
  return bytes;
}

Written write_whole(FileSystem& files, int handle, int64_t offset, std::string_view bytes) {
  const Transfer t = write_fully_at(files, handle, offset, bytes);
  return {t.err == SysErr::kNone && t.total == bytes.size(), t.err};
}

}  // namespace novra
