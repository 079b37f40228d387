// Whole reads and writes of an open file of the outbound, in bounded pieces.
#include "app/outbound_files.h"

#include <algorithm>

#include "platform/transfer.h"

namespace novra {

// Reads a whole open file of `size` bytes, in pieces: kTooLarge past `most`.
// Fewer bytes where it was cut meanwhile.
Result<std::string> read_whole(FileSystem& files, int handle, int64_t size,
                               int64_t most) {
  if (size > most) return SysErr::kTooLarge;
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

// Writes all of `bytes` at `offset`; false when not all of them went.
SysErr write_whole(FileSystem& files, int handle, int64_t offset, std::string_view bytes) {
  const Transfer t = write_fully_at(files, handle, offset, bytes);
  if (t.err != SysErr::kNone) return t.err;
  return t.total < bytes.size() ? SysErr::kNoSpace : SysErr::kNone;
}

}  // namespace novra
