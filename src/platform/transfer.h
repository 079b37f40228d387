// Bytes moved to and from an open file (or a console) with as many calls as it takes: a signal
// or a partial transfer is no reason to stop, an error or a call that moves nothing is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace novra {

struct Transfer {
  std::size_t total = 0;
  SysErr err = SysErr::kNone;  // what stopped it, kNone for the end of the file or the data
};

/// Moves up to `size` bytes, `call(done)` moving the next ones after the `done` moved so far;
/// it also stops on reaching `enough` (the size of a file known to be shorter, which spares the
/// call that would only find its end).
template <typename Call>
Transfer transfer(std::size_t size, std::size_t enough, Call call) {
  Transfer t;
  while (t.total < size) {
    const Result<std::size_t> r = unless_interrupted([&] { return call(t.total); });
    if (!r.ok()) {
      t.err = r.err();
      break;
    }
    if (*r == 0) break;
    t.total += *r;
    if (t.total >= enough) break;
  }
  return t;
}

/// Up to `size` bytes of an open file from `offset` into `bytes`, which holds what was read:
/// fewer where the file ends first or an error stopped the reads.
inline Transfer read_fully_at(FileSystem& files, int handle, int64_t offset, std::size_t size,
                              std::string& bytes) {
  bytes.resize(size);
  const Transfer t = transfer(size, size, [&](std::size_t done) {
    return files.read_at(handle, offset + static_cast<int64_t>(done), bytes.data() + done,
                         size - done);
  });
  bytes.resize(t.total);
  return t;
}

/// All of `bytes` into an open file at `offset`, or as many as it took before it stopped.
inline Transfer write_fully_at(FileSystem& files, int handle, int64_t offset,
                               std::string_view bytes) {
  return transfer(bytes.size(), bytes.size(), [&](std::size_t done) {
    return files.write_at(handle, offset + static_cast<int64_t>(done), bytes.data() + done,
                          bytes.size() - done);
  });
}

}  // namespace novra
