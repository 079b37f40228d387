// Message files: open, read the first bytes, write the header, close.
#include "dos/message_file.h"

#include <utility>

#include "dos/dos_errors.h"

namespace novra {
namespace {

struct Transfer {
  std::size_t total = 0;
  SysErr err = SysErr::kNone;  // what stopped it, kNone for the end of the file or the data
};

// Moves up to `size` bytes with as many calls as it takes: a signal or a partial transfer is no
// reason to stop, an error or a call that moves nothing is, and so is reaching `enough` (the
// size of a file known to be shorter, which spares the call that would only find its end).
template <typename Call>
Transfer transfer(std::size_t size, std::size_t enough, Call call) {
  Transfer t;
  while (t.total < size) {
    const IoResult r = unless_interrupted([&] { return call(t.total); });
    if (r.err != SysErr::kNone) {
      t.err = r.err;
      break;
    }
    if (r.count == 0) break;
    t.total += r.count;
    if (t.total >= enough) break;
  }
  return t;
}

}  // namespace

MessageOpen MessageFile::open(FileSystem& files, const FolderSearch& search,
                              const FoundEntry& entry, bool for_update) {
  using Outcome = MessageOpen::Outcome;
  const auto open_as = [&](OpenMode mode) {
    return unless_interrupted([&] {
      return files.open_in(search.folder(), search.folder_path(), entry.real_name, mode);
    });
  };
  const auto failed = [](Outcome outcome, SysErr err) {
    return MessageOpen{outcome, std::nullopt, err, critical_error(err, DosCall::kOpen)};
  };

  OpenResult r = open_as(for_update ? OpenMode::kReadWrite : OpenMode::kRead);
  bool write_protected = false;
  SysErr refused = SysErr::kNone;  // why the file may not be written, when it may be read
  if (r.err == SysErr::kReadOnlyFs) {
    write_protected = true;
    r = open_as(OpenMode::kRead);
  } else if (r.err == SysErr::kAccessDenied || r.err == SysErr::kLocked) {
    // Opened for reading it can still tell whether it is the DOS read-only bit that forbids it.
    refused = r.err;
    r = open_as(OpenMode::kRead);
  }
  switch (r.err) {
    case SysErr::kNone: break;
    case SysErr::kLinkLoop: return failed(Outcome::kSymbolicLink, r.err);
    case SysErr::kIsFolder: return failed(Outcome::kFolder, r.err);
    case SysErr::kAccessDenied:
    case SysErr::kLocked: return failed(Outcome::kNotWritable, r.err);
    default: return failed(Outcome::kFailed, r.err);
  }

  MessageFile file(files, r.handle, write_protected, 0);
  const StatResult st = unless_interrupted([&] { return files.stat_open(r.handle); });
  if (st.err != SysErr::kNone) return failed(Outcome::kFailed, st.err);
  switch (st.kind) {
    case EntryKind::kRegular: break;
    case EntryKind::kFolder: return failed(Outcome::kFolder, SysErr::kIsFolder);
    default: return failed(Outcome::kNotRegular, SysErr::kOther);
  }
  if (!st.owner_writable) return failed(Outcome::kReadOnly, SysErr::kAccessDenied);
  if (refused != SysErr::kNone) return failed(Outcome::kNotWritable, refused);
  file.size_ = st.size;
  return {Outcome::kOpened, std::move(file), SysErr::kNone, 0};
}

MessageFile::MessageFile(MessageFile&& other) noexcept
    : files_(other.files_),
      handle_(std::exchange(other.handle_, -1)),
      write_protected_(other.write_protected_),
      size_(other.size_) {}

MessageFile& MessageFile::operator=(MessageFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    files_ = other.files_;
    handle_ = std::exchange(other.handle_, -1);
    write_protected_ = other.write_protected_;
    size_ = other.size_;
  }
  return *this;
}

MessageFile::~MessageFile() { (void)close(); }

SysErr MessageFile::close() {
  if (handle_ < 0) return SysErr::kNone;
  return files_->close(std::exchange(handle_, -1));
}

HeaderRead MessageFile::read_start(std::size_t size, std::string buffer) {
  HeaderRead read;
  read.bytes = std::move(buffer);
  read.bytes.assign(size, ' ');
  std::size_t enough = size;
  if (size_ >= 0 && static_cast<uint64_t>(size_) < enough) enough = static_cast<std::size_t>(size_);
  const Transfer t = transfer(size, enough, [&](std::size_t done) {
    return files_->read_at(handle_, static_cast<int64_t>(done), read.bytes.data() + done,
                           size - done);
  });
  read.count = t.total;
  read.err = t.err;
  read.critical_error = critical_error(t.err, DosCall::kRead);
  return read;
}

HeaderWrite MessageFile::write_at(int64_t offset, std::string_view bytes) {
  const Transfer t = transfer(bytes.size(), bytes.size(), [&](std::size_t done) {
    return files_->write_at(handle_, offset + static_cast<int64_t>(done), bytes.data() + done,
                            bytes.size() - done);
  });
  SysErr err = t.err;
  // A handle opened for reading only refuses the write: the medium is write-protected.
  if (err == SysErr::kBadHandle && write_protected_) err = SysErr::kReadOnlyFs;
  return {t.total == bytes.size() && err == SysErr::kNone, critical_error(err, DosCall::kWrite)};
}

bool MessageFile::still_named() {
  const StatResult st = unless_interrupted([&] { return files_->stat_open(handle_); });
  // A status call that fails tells nothing either way.
  return st.err != SysErr::kNone || st.named;
}

}  // namespace novra
