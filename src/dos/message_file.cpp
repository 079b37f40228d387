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
                              const FoundEntry& entry) {
  auto open_as = [&](OpenMode mode) {
    return unless_interrupted([&] {
      return files.open_in(search.folder(), search.folder_path(), entry.real_name, mode);
    });
  };
  OpenResult r = open_as(OpenMode::kReadWrite);
  bool write_protected = false;
  if (r.err == SysErr::kReadOnlyFs) {
    r = open_as(OpenMode::kRead);
    write_protected = r.err == SysErr::kNone;
  }
  if (r.err != SysErr::kNone) return {std::nullopt, r.err, critical_error(r.err, DosCall::kOpen)};
  return {MessageFile(files, r.handle, write_protected, entry.size), SysErr::kNone, 0};
}

MessageFile::MessageFile(MessageFile&& other) noexcept
    : files_(other.files_),
      handle_(std::exchange(other.handle_, -1)),
      write_protected_(other.write_protected_),
      size_seen_(other.size_seen_) {}

MessageFile& MessageFile::operator=(MessageFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    files_ = other.files_;
    handle_ = std::exchange(other.handle_, -1);
    write_protected_ = other.write_protected_;
    size_seen_ = other.size_seen_;
  }
  return *this;
}

MessageFile::~MessageFile() { (void)close(); }

SysErr MessageFile::close() {
  if (handle_ < 0) return SysErr::kNone;
  return files_->close(std::exchange(handle_, -1));
}

HeaderRead MessageFile::read_start(std::size_t size) {
  HeaderRead read;
  read.bytes.assign(size, ' ');
  std::size_t enough = size;
  if (size_seen_ >= 0 && static_cast<uint64_t>(size_seen_) < enough) {
    enough = static_cast<std::size_t>(size_seen_);
  }
  const Transfer t = transfer(size, enough, [&](std::size_t done) {
    return files_->read(handle_, read.bytes.data() + done, size - done);
  });
  read.count = t.total;
  read.err = t.err;
  read.critical_error = critical_error(t.err, DosCall::kRead);
  return read;
}

HeaderWrite MessageFile::write_start(std::string_view bytes) {
  const Transfer t = transfer(bytes.size(), bytes.size(), [&](std::size_t done) {
    return files_->write_at(handle_, static_cast<int64_t>(done), bytes.data() + done,
                            bytes.size() - done);
  });
  SysErr err = t.err;
  // A handle opened for reading only refuses the write: the medium is write-protected.
  if (err == SysErr::kBadHandle && write_protected_) err = SysErr::kReadOnlyFs;
  return {t.total == bytes.size() && err == SysErr::kNone, critical_error(err, DosCall::kWrite)};
}

}  // namespace novra
