// Whole reads and writes of an open file of the outbound, in bounded pieces.
#include "app/outbound_files.h"

#include <algorithm>

#include "platform/transfer.h"

namespace novra {

Opened open_judged(FileSystem& files, const OutboundFolder& folder, const std::string& name,
                   OpenMode mode) {
  Opened opened;
  const Result<int> handle = unless_interrupted(
      [&] { return files.open_in(folder.handle, folder.path, name, mode); });
  if (!handle.ok()) {
    opened.err = handle.err();
    opened.what = handle.err() == SysErr::kLinkLoop  ? Opened::What::kLink
                  : handle.err() == SysErr::kNoEntry ? Opened::What::kGone
                                                     : Opened::What::kFailed;
    return opened;
  }
  OpenFile file(files, *handle);
  const Result<FileStatus> st = unless_interrupted([&] { return files.stat_open(*handle); });
  if (!st.ok()) {
    opened.err = st.err();
    opened.call = DosCall::kRead;
    return opened;
  }
  opened.status = *st;
  opened.what = st->kind == EntryKind::kRegular ? Opened::What::kRegular
                : st->kind == EntryKind::kLink  ? Opened::What::kLink
                                                : Opened::What::kNotRegular;
  if (opened.what == Opened::What::kRegular) opened.file.emplace(files, file.release());
  return opened;
}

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
