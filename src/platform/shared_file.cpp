// Shared files: one open that follows no link and never blocks, one judgement of what it
// opened, one bounded read.
#include "platform/shared_file.h"

#include <algorithm>
#include <utility>

#include "platform/transfer.h"

namespace novra {
namespace {

// What a call that failed says of the name: an open, or a status or read of what it names.
SharedRefusal::Why why_refused(SysErr err) {
  using Why = SharedRefusal::Why;
  switch (err) {
    case SysErr::kNoEntry: return Why::kMissing;
    case SysErr::kLinkLoop: return Why::kLink;  // O_NOFOLLOW's answer for a link
    case SysErr::kIsFolder: return Why::kFolder;  // a folder opened for writing
    case SysErr::kNoDevice: return Why::kNotRegular;  // a socket, a device without its driver
    case SysErr::kAccessDenied:
    case SysErr::kLocked: return Why::kDenied;
    default: return Why::kFailed;
  }
}

// What a status that tells no regular file says of it.
SharedRefusal::Why why_not_regular(EntryKind kind) {
  switch (kind) {
    case EntryKind::kFolder: return SharedRefusal::Why::kFolder;
    case EntryKind::kLink: return SharedRefusal::Why::kLink;
    default: return SharedRefusal::Why::kNotRegular;
  }
}

}  // namespace

SharedOpen open_shared(FileSystem& files, int folder, const std::string& folder_path,
                       const std::string& name, OpenMode mode) {
  using Why = SharedRefusal::Why;
  using Call = SharedRefusal::Call;
  const Result<int> handle =
      unless_interrupted([&] { return files.open_in(folder, folder_path, name, mode); });
  if (!handle.ok()) return SharedRefusal{why_refused(handle.err()), handle.err(), Call::kOpen};
  OpenFile file(files, *handle);
  const Result<FileStatus> st = unless_interrupted([&] { return files.stat_open(*handle); });
  if (!st.ok()) return SharedRefusal{Why::kFailed, st.err(), Call::kStatus};
  if (st->kind != EntryKind::kRegular) {
    return SharedRefusal{why_not_regular(st->kind), SysErr::kNone, Call::kStatus};
  }
  return SharedFile{std::move(file), *st};
}

SharedName judge_name(FileSystem& files, int folder, const std::string& name) {
  using Call = SharedRefusal::Call;
  const Result<FileStatus> st = unless_interrupted([&] { return files.stat_in(folder, name); });
  if (!st.ok()) return SharedRefusal{why_refused(st.err()), st.err(), Call::kEntry};
  if (st->kind != EntryKind::kRegular) {
    return SharedRefusal{why_not_regular(st->kind), SysErr::kNone, Call::kEntry};
  }
  return *st;
}

SharedRead read_shared(FileSystem& files, int folder, const std::string& folder_path,
                       const std::string& name, int64_t bound, ReadBound how) {
  SharedOpen opened = open_shared(files, folder, folder_path, name, OpenMode::kRead);
  if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&opened)) return *refused;
  SharedFile& shared = std::get<SharedFile>(opened);
  if (how == ReadBound::kWhole && shared.status.size > bound) {
    return SharedRefusal{SharedRefusal::Why::kTooLarge, SysErr::kNone,
                         SharedRefusal::Call::kStatus};
  }
  Result<std::string> bytes =
      read_from_start(files, shared.file.handle(), std::min(shared.status.size, bound));
  if (!bytes.ok()) {
    return SharedRefusal{why_refused(bytes.err()), bytes.err(), SharedRefusal::Call::kRead};
  }
  // Only read from: nothing can be lost whatever the close reports.
  return SharedBytes{std::move(*bytes), shared.status};
}

Result<std::string> read_from_start(FileSystem& files, int handle, int64_t size) {
  const auto wanted = static_cast<std::size_t>(std::max<int64_t>(size, 0));
  std::string bytes;
  while (bytes.size() < wanted) {
    const std::size_t at = bytes.size();
    const std::size_t piece = std::min(kSharedReadPiece, wanted - at);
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

}  // namespace novra
