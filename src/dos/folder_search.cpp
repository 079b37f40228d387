// The directory search.
#include "dos/folder_search.h"

#include "base/text.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/path_resolver.h"

namespace novra {

FolderSearch::FolderSearch(FileSystem& files, std::string_view pattern) : files_(files) {
  const std::string converted = platform_path(pattern);
  const std::size_t slash = converted.rfind('/');
  const std::string folder_text = slash == std::string::npos ? "" : converted.substr(0, slash + 1);
  form_ = wildcard_form(slash == std::string::npos ? converted : converted.substr(slash + 1));

  folder_path_ = folder_text;
  Result<int> opened = unless_interrupted(
      [&] { return files_.open_folder(folder_path_.empty() ? "." : folder_path_); });
  if (opened.err() == SysErr::kNoEntry) {
    const ResolvedPath resolved = resolve_ignoring_case(files_, folder_text);
    if (resolved.err == SysErr::kNone) {
      folder_path_ = resolved.path;
      opened = unless_interrupted([&] { return files_.open_folder(folder_path_); });
    }
  }
  folder_error_ = opened.err();
  if (!opened.ok()) return;
  folder_ = *opened;
  size_for_folder();
}

// The set of names found is sized once, for as many names as the folder can hold: its size
// says so without a second read of the listing (an entry takes at least 16 bytes of a folder's
// size where the system reports one; tmpfs counts 20 an entry). Where it says nothing, the set
// grows as names come.
void FolderSearch::size_for_folder() {
  const Result<FileStatus> st =
      unless_interrupted([&] { return files_.stat(folder_path_.empty() ? "." : folder_path_); });
  if (st.ok() && st->size > 0) found_.reserve(static_cast<std::size_t>(st->size) / 16);
}

FolderSearch::~FolderSearch() { end(); }

void FolderSearch::end() {
  if (folder_ >= 0) files_.close_folder(folder_);
  folder_ = -1;
  found_.clear();
}

Result<std::optional<FoundEntry>> FolderSearch::next() {
  if (folder_ < 0 && critical_error(folder_error_, DosCall::kSearch)) return folder_error_;
  while (folder_ >= 0) {
    Result<std::optional<FolderEntry>> read =
        unless_interrupted([&] { return files_.read_folder(folder_); });
    if (!read.ok() && critical_error(read.err(), DosCall::kSearch)) {
      end();
      return read.err();
    }
    // Any other error ends the listing as its end does.
    if (!read.ok() || !*read) break;
    const FolderEntry& entry = **read;
    const std::string& name = entry.name;
    // Hidden and system files, and names beginning with a dot, are not found; DOS shows only
    // 8.3 names, and no folders.
    if (entry.hidden || name[0] == '.' || !is_dos_short_name(name) ||
        entry.kind == EntryKind::kFolder) {
      continue;
    }
    std::string upper = upper_ascii(name);
    if (!matches_wildcard(form_, upper)) continue;
    if (!found_.insert(upper)) continue;
    return std::optional<FoundEntry>(FoundEntry{std::move(upper), name});
  }
  end();
  return std::optional<FoundEntry>();
}

}  // namespace novra
