// Reading NOVRA.CFG.
#include "cli/config_file.h"

#include <algorithm>

#include "base/failure.h"
#include "base/text.h"
#include "dos/dos_errors.h"
#include "dos/path_resolver.h"

namespace novra {
namespace {

constexpr std::string_view kConfigName = "NOVRA.CFG";
constexpr char kCtrlZ = 26;
// Reading stops here whatever the bytes are: the first item is at most 32,767 bytes, and no
// file of endless blanks or NULs (a link to /dev/zero, say) keeps the run reading.
constexpr std::size_t kReadLimit = 1 << 20;

// The exact name first; a Linux folder may hold it as novra.cfg or any other spelling.
Result<int> open_config(FileSystem& files) {
  const std::string name(kConfigName);
  const Result<int> exact = unless_interrupted([&] { return files.open(name, OpenMode::kRead); });
  if (exact.err() != SysErr::kNoEntry) return exact;
  const ResolvedPath found = resolve_ignoring_case(files, name);
  if (found.err != SysErr::kNone) return found.err;
  return unless_interrupted([&] { return files.open(found.path, OpenMode::kRead); });
}

}  // namespace

bool FirstItemReader::feed(char c) {
  switch (state_) {
    case State::kLeading:
      if (c == ' ') return true;
      if (c == '"') {
        quoted_ = true;
        state_ = State::kQuoted;
        return true;
      }
      state_ = State::kPlain;
      return feed(c);
    case State::kQuoted:
      if (c == '"') {
        state_ = State::kDone;
        return false;
      }
      return take(c);
    case State::kPlain:
      // NULs are dropped; a line feed ends the line as a CR does.
      if (c == '\0') return true;
      if (c == ',' || c == '\r' || c == '\n') {
        state_ = State::kDone;
        return false;
      }
      return take(c);
    case State::kDone:
      return false;
  }
  return false;
}

bool FirstItemReader::take(char c) {
  if (item_.size() == kMaxTextLength) {
    too_long_ = true;
    state_ = State::kDone;
    return false;
  }
  item_ += c;
  return true;
}

std::string FirstItemReader::item() const {
  if (quoted_) return item_;
  std::string_view text = item_;
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  return std::string(trim_blanks(text));
}

namespace {

ConfigRefusal not_read(SysErr err) {
  return {ConfigRefusal::Reason::kNotRead, text_file_error(err)};
}

constexpr ConfigRefusal kTooLong{ConfigRefusal::Reason::kTooLong, kOutOfTextSpace};

ConfigRead read_opened(FileSystem& files, int handle) {
  // Only a regular file is read: a pipe, a device or a folder is refused like a file that
  // cannot be read.
  const Result<FileStatus> st = unless_interrupted([&] { return files.stat_open(handle); });
  if (!st.ok() || st->kind != EntryKind::kRegular) {
    (void)files.close(handle);
    if (!st.ok()) return not_read(st.err());
    return ConfigRefusal{ConfigRefusal::Reason::kNotRead, kPathAccessError};
  }

  FirstItemReader reader;
  char chunk[4096];
  bool wanted = true;
  std::size_t total = 0;
  SysErr read_error = SysErr::kNone;
  while (wanted && total < kReadLimit) {
    const Result<std::size_t> r = unless_interrupted(
        [&] { return files.read(handle, chunk, std::min(sizeof chunk, kReadLimit - total)); });
    if (!r.ok()) {
      read_error = r.err();
      break;
    }
    if (*r == 0) break;
    total += *r;
    for (std::size_t i = 0; i < *r && wanted; ++i) {
      wanted = chunk[i] != kCtrlZ && reader.feed(chunk[i]);
    }
  }
  // Only read from: nothing can be lost whatever the close reports.
  (void)files.close(handle);
  if (reader.too_long()) return kTooLong;
  if (read_error != SysErr::kNone) return not_read(read_error);

  std::string item = reader.item();
  if (item.empty()) return ConfigRefusal{ConfigRefusal::Reason::kNoItem, kInputPastEnd};
  std::optional<std::string> folder = folder_of_item(item);
  if (!folder) return kTooLong;
  return ConfigFolder{std::move(*folder), std::move(item)};
}

}  // namespace

std::optional<std::string> folder_of_item(std::string item) {
  if (!item.empty() && item.back() == '\\') return item;
  if (item.size() >= kMaxTextLength) return std::nullopt;
  return item + '\\';
}

ConfigRead read_config(FileSystem& files) {
  const Result<int> opened = open_config(files);
  if (opened.err() == SysErr::kNoEntry) return ConfigRefusal{ConfigRefusal::Reason::kMissing, 0};
  if (!opened.ok()) return not_read(opened.err());
  return read_opened(files, *opened);
}

ConfigRead read_config_file(FileSystem& files, const std::string& path) {
  const Result<int> opened = unless_interrupted([&] { return files.open(path, OpenMode::kRead); });
  if (!opened.ok()) return not_read(opened.err());
  return read_opened(files, *opened);
}

}  // namespace novra
