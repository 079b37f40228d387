// Message files: open, read the first bytes, write the header, close.
#include "dos/message_file.h"

#include <utility>

#include "platform/shared_file.h"
#include "platform/transfer.h"

namespace novra {
MessageOpen MessageFile::open(FileSystem& files, int folder, const std::string& folder_path,
                              const std::string& name, bool for_update) {
  using Outcome = MessageOpen::Outcome;
  using Why = SharedRefusal::Why;
  const auto open_as = [&](OpenMode mode) {
    return open_shared(files, folder, folder_path, name, mode);
  };
  bool write_protected = false;
  SysErr refused = SysErr::kNone;  // why the file may not be written, when it may be read
  const auto open_for_use = [&]() -> SharedOpen {
    SharedOpen first = open_as(for_update ? OpenMode::kReadWrite : OpenMode::kRead);
    const SharedRefusal* r = std::get_if<SharedRefusal>(&first);
    if (r == nullptr || r->call != SharedRefusal::Call::kOpen) return first;
    if (r->err == SysErr::kReadOnlyFs) {
      write_protected = true;
      return open_as(OpenMode::kRead);
    }
    if (r->why == Why::kDenied) {
      // Opened for reading it can still tell whether it is the DOS read-only bit that forbids it.
      refused = r->err;
      return open_as(OpenMode::kRead);
    }
    return first;
  };
  SharedOpen opened = open_for_use();
  if (const SharedRefusal* r = std::get_if<SharedRefusal>(&opened)) {
    switch (r->why) {
      case Why::kLink: return {Outcome::kSymbolicLink, std::nullopt, r->err};
      case Why::kFolder: return {Outcome::kFolder, std::nullopt, r->err};
      case Why::kNotRegular: return {Outcome::kNotRegular, std::nullopt, r->err};
      case Why::kDenied: return {Outcome::kNotReadable, std::nullopt, r->err};
      case Why::kMissing:
      case Why::kTooLarge:
      case Why::kFailed: break;
    }
    return {Outcome::kFailed, std::nullopt, r->err};
  }

  SharedFile shared = std::get<SharedFile>(std::move(opened));
  MessageFile file(files, shared.file.release(), write_protected, shared.status.size);
  if (!shared.status.owner_writable) return {Outcome::kReadOnly, std::move(file), SysErr::kNone};
  // Open for reading only, it can still be read and decided: only a change is refused.
  if (refused != SysErr::kNone) return {Outcome::kNotWritable, std::move(file), refused};
  return {Outcome::kOpened, std::move(file), SysErr::kNone};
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

Result<std::size_t> MessageFile::read_start(std::size_t size, std::string& bytes) {
  bytes.assign(size, ' ');
  std::size_t enough = size;
  if (size_ >= 0 && static_cast<uint64_t>(size_) < enough) enough = static_cast<std::size_t>(size_);
  const Transfer t = transfer(size, enough, [&](std::size_t done) {
    return files_->read_at(handle_, static_cast<int64_t>(done), bytes.data() + done, size - done);
  });
  if (t.err != SysErr::kNone) return t.err;
  return t.total;
}

Result<std::size_t> MessageFile::read_at(int64_t offset, std::size_t size, std::string& bytes) {
  const Transfer t = read_fully_at(*files_, handle_, offset, size, bytes);
  if (t.err != SysErr::kNone) return t.err;
  return t.total;
}

Result<std::size_t> MessageFile::read_in_place(int64_t offset, std::size_t size,
                                               std::string& bytes) {
  bytes.resize(size);
  const Result<std::size_t> read = unless_interrupted(
      [&] { return files_->read_in_place(handle_, offset, bytes.data(), size); });
  if (!read.ok()) {
    bytes.clear();
    return read.err();
  }
  // Short where the file ends, or where a read was cut short: read_at tells which.
  if (*read < size) return read_at(offset, size, bytes);
  return read;
}

Result<int64_t> MessageFile::current_size() {
  const Result<FileStatus> st = unless_interrupted([&] { return files_->stat_open(handle_); });
  if (!st.ok()) return st.err();
  return st->size;
}

SysErr MessageFile::try_lock_first_byte() {
  return unless_interrupted([&] { return files_->try_lock_first_byte(handle_); });
}

SysErr MessageFile::unlock_first_byte() {
  return unless_interrupted([&] { return files_->unlock_first_byte(handle_); });
}

// A handle opened for reading only refuses the write: the medium is write-protected.
SysErr MessageFile::write_error(SysErr err) const {
  return err == SysErr::kBadHandle && write_protected_ ? SysErr::kReadOnlyFs : err;
}

Result<std::size_t> MessageFile::write_at(int64_t offset, std::string_view bytes) {
  const Transfer t = write_fully_at(*files_, handle_, offset, bytes);
  if (t.err != SysErr::kNone) return write_error(t.err);
  return t.total;
}

Result<std::size_t> MessageFile::write_in_place(int64_t offset, std::string_view bytes) {
  const Result<std::size_t> written =
      files_->write_in_place(handle_, offset, bytes.data(), bytes.size());
  if (!written.ok()) return write_error(written.err());
  return written;
}

Result<WordSwap> MessageFile::swap_word(int64_t offset, std::string_view expected,
                                        std::string_view word) {
  const auto desired = static_cast<uint16_t>(static_cast<unsigned char>(word[0]) |
                                             static_cast<unsigned char>(word[1]) << 8);
  const Result<WordSwap> r = unless_interrupted(
      [&] { return files_->swap_word_at(handle_, offset, expected, desired); });
  if (!r.ok()) return write_error(r.err());
  return r;
}

Result<FileStatus> MessageFile::status() {
  return unless_interrupted([&] { return files_->stat_open(handle_); });
}

bool MessageFile::still_named() {
  const Result<FileStatus> st = unless_interrupted([&] { return files_->stat_open(handle_); });
  // A status call that fails tells nothing either way.
  return !st.ok() || st->named();
}

}  // namespace novra
