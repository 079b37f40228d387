// Reading NOVRA.CFG.
#include "cli/config_file.h"

#include "base/failure.h"
#include "base/text.h"
#include "dos/dos_errors.h"
#include "dos/path_resolver.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

constexpr std::string_view kConfigName = "NOVRA.CFG";
constexpr char kCtrlZ = 26;
// Reading stops here whatever the bytes are: the first item is at most 32,767 bytes, and no
// file of endless blanks or NULs (a link to /dev/zero, say) keeps the run reading.
constexpr int64_t kReadLimit = 1 << 20;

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

// The first item of what a read of the file gave. Only a regular file is read, never through a
// symbolic link that its name is: a pipe, a device or a folder is refused like a file that
// cannot be read, a link as a link (75 either way).
ConfigRead item_of(const SharedRead& read) {
  if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&read)) {
    if (refused->why == SharedRefusal::Why::kLink) {
      return ConfigRefusal{ConfigRefusal::Reason::kSymbolicLink, kPathAccessError};
    }
    if (refused->err == SysErr::kNone) {
      return ConfigRefusal{ConfigRefusal::Reason::kNotRead, kPathAccessError};
    }
    return not_read(refused->err);
  }
  FirstItemReader reader;
  for (const char c : std::get<SharedBytes>(read).bytes) {
    if (c == kCtrlZ || !reader.feed(c)) break;
  }
  if (reader.too_long()) return kTooLong;

  std::string item = reader.item();
  if (item.empty()) return ConfigRefusal{ConfigRefusal::Reason::kNoItem, kInputPastEnd};
  std::optional<std::string> folder = folder_of_item(item);
  if (!folder) return kTooLong;
  return ConfigFolder{std::move(*folder), std::move(item)};
}

// At most the file's first MiB, of a regular file its name is.
SharedRead read_first_mib(FileSystem& files, const std::string& path) {
  return read_shared(files, kNoFolder, "", path, kReadLimit, ReadBound::kFirst);
}

bool missing(const SharedRead& read) {
  const SharedRefusal* refused = std::get_if<SharedRefusal>(&read);
  return refused != nullptr && refused->why == SharedRefusal::Why::kMissing;
}

}  // namespace

std::optional<std::string> folder_of_item(std::string item) {
  if (!item.empty() && item.back() == '\\') return item;
  if (item.size() >= kMaxTextLength) return std::nullopt;
  return item + '\\';
}

ConfigRead read_config(FileSystem& files) {
  // The exact name first; a Linux folder may hold it as novra.cfg or any other spelling.
  const std::string name(kConfigName);
  const SharedRead exact = read_first_mib(files, name);
  if (!missing(exact)) return item_of(exact);
  const ResolvedPath found = resolve_ignoring_case(files, name);
  if (found.err == SysErr::kNoEntry) return ConfigRefusal{ConfigRefusal::Reason::kMissing, 0};
  if (found.err != SysErr::kNone) return not_read(found.err);
  const SharedRead spelt = read_first_mib(files, found.path);
  if (missing(spelt)) return ConfigRefusal{ConfigRefusal::Reason::kMissing, 0};
  return item_of(spelt);
}

ConfigRead read_config_file(FileSystem& files, const std::string& path) {
  return item_of(read_first_mib(files, path));
}

}  // namespace novra
