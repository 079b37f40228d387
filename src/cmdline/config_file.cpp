// Reading NOVRA.CFG.
#include "cmdline/config_file.h"

#include "base/failure.h"
#include "dos/dos_errors.h"
#include "base/text.h"

namespace novra {
namespace {

// Finds the configuration file, pulls its first item out byte by byte and stores it as the netmail
// folder. READ_CONFIG opens the file through open_config, feeds chunks to a FirstItemReader until
// the reader wants no more, and closes the file before it judges the result. first_item runs the
// same reader over text already in memory.
constexpr std::string_view kConfigName = "NOVRA.CFG";
constexpr char kCtrlZ = 26;

// The exact name first; a Linux folder may hold it as novra.cfg or any other spelling.
OpenResult open_config(FileSystem& files) {
  OpenResult r =
      unless_interrupted([&] { return files.open(std::string(kConfigName), OpenMode::kRead); });
  // Only a missing file leads to the folder search; success or another error is final.
  if (r.err != SysErr::kNoEntry) return r;
  const FolderResult folder = unless_interrupted([&] { return files.open_folder("."); });
  if (folder.err != SysErr::kNone) return r;
  for (;;) {
    const FolderEntry entry = unless_interrupted([&] { return files.read_folder(folder.folder); });
    // An I/O error replaces the "no entry" result, which otherwise stands when no name matches.
    if (entry.err == SysErr::kIo) r = {-1, SysErr::kIo};
    if (!entry.name) break;
    if (equal_ignoring_case(*entry.name, kConfigName)) {
      r = unless_interrupted([&] { return files.open(*entry.name, OpenMode::kRead); });
      break;
    }
  }
  files.close_folder(folder.folder);
  return r;
}

}  // namespace

// Leading blanks are skipped, then the first other byte settles whether the item is quoted or
// plain. Once done, the reader refuses further bytes.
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
      // The same byte goes through the plain rules, so a comma or CR at the very start ends an
      // empty item.
      return feed(c);
    case State::kQuoted:
      // Inside quotes only the closing quote ends the item; commas, CRs and line feeds are kept as
      // text.
      if (c == '"') {
        state_ = State::kDone;
        return false;
      }
      check_text_length(item_.size() + 1);
      item_ += c;
      return true;
    case State::kPlain:
      // Line feeds and NULs are dropped; a CR right after a dropped line feed goes with it.
      if (c == '\n') {
        after_dropped_lf_ = true;
        return true;
      }
      // "A", LF, CR, "B" therefore reads as "AB", while a CR straight after "A" ends the item.
      if (c == '\r' && after_dropped_lf_) {
        after_dropped_lf_ = false;
        return true;
      }
      after_dropped_lf_ = false;
      if (c == '\0') return true;
      if (c == ',' || c == '\r') {
        state_ = State::kDone;
        return false;
      }
      check_text_length(item_.size() + 1);
      item_ += c;
      return true;
    case State::kDone:
      return false;
  }
  return false;
}

std::string FirstItemReader::item() const {
  // Quoted text keeps its outer blanks; only a plain item is trimmed.
  if (quoted_) return item_;
  std::string_view text = item_;
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  return std::string(trim_blanks(text));
}

std::string first_item(std::string_view text) {
  FirstItemReader reader;
  for (char c : text) {
    // Ctrl-Z is tested before the reader sees the byte, so it ends the text even inside quotes.
    if (c == kCtrlZ || !reader.feed(c)) break;
  }
  return reader.item();
}

void READ_CONFIG(RunState& s) {
  FileSystem& files = s.file_system;
  const OpenResult opened = open_config(files);
  if (opened.err != SysErr::kNone) raise_failure(runtime_error(opened.err));

  FirstItemReader reader;
  char chunk[4096];
  bool wanted = true;
  SysErr failed = SysErr::kNone;
  try {
    while (wanted) {
      const IoResult r = files.read(opened.handle, chunk, sizeof chunk);
      if (r.err == SysErr::kInterrupted) continue;
      if (r.err != SysErr::kNone) {
        failed = r.err;
        break;
      }
      if (r.count == 0) break;
      // Bytes of the chunk after the end of the item are ignored.
      for (std::size_t i = 0; i < r.count && wanted; ++i) {
        wanted = chunk[i] != kCtrlZ && reader.feed(chunk[i]);
      }
    }
  } catch (const Failure&) {
    files.close(opened.handle);  // an item past the text limit
    throw;
  }
  files.close(opened.handle);
  // A read error discards whatever part of the item had already arrived.
  if (failed != SysErr::kNone) raise_failure(runtime_error(failed));

  // An empty first item names no folder at all: refused like a file with no item.
  s.NETMAIL_DIR = reader.item();
  // This must come before back(), which needs a non-empty string.
  if (s.NETMAIL_DIR.empty()) raise_failure(kInputPastEnd);
  if (s.NETMAIL_DIR.back() != '\\') s.NETMAIL_DIR = cat({s.NETMAIL_DIR, "\\"});
}

}  // namespace novra
