// Case-insensitive path resolution, used only when the exact spelling of a name is not there.
#include "dos/path_resolver.h"

#include <optional>
#include <string_view>

#include "base/text.h"
#include "dos/dos_errors.h"

namespace novra {
namespace {

// The first entry of the folder whose name is `name` with case ignored; none when there is
// none, or the folder cannot be opened; the error of a listing that failed on its way.
Result<std::optional<std::string>> find_ignoring_case(FileSystem& files, const std::string& folder,
                                                      std::string_view name) {
  const Result<int> opened =
      unless_interrupted([&] { return files.open_folder(folder.empty() ? "." : folder); });
  if (!opened.ok()) return std::optional<std::string>();
  Result<std::optional<std::string>> match = std::optional<std::string>();
  for (;;) {
    Result<std::optional<FolderEntry>> entry =
        unless_interrupted([&] { return files.read_folder(*opened); });
    if (!entry.ok()) {
      match = entry.err();
      break;
    }
    if (!*entry) break;
    if (equal_ignoring_case((*entry)->name, name)) {
      match = std::optional<std::string>(std::move((*entry)->name));
      break;
    }
  }
  files.close_folder(*opened);
  return match;
}

}  // namespace

ResolvedPath resolve_ignoring_case(FileSystem& files, const std::string& path) {
  std::string resolved = (!path.empty() && path[0] == '/') ? "/" : "";
  std::size_t at = resolved.size();
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + at, end - at);
    const bool last = end == path.size();
    if (!part.empty()) {
      std::string exact = resolved + std::string(part);
      const bool exists =
          part == "." || part == ".." ||
          unless_interrupted([&] { return files.stat(exact); }).err() != SysErr::kNoEntry;
      if (exists) {
        resolved = std::move(exact);
      } else {
        const Result<std::optional<std::string>> match = find_ignoring_case(files, resolved, part);
        // A critical error of the search ends the run; any other leaves the name not found.
        if (!match.ok() && critical_error(match.err(), DosCall::kSearch)) {
          return {path, match.err()};
        }
        if (!match.ok() || !*match) return {path, last ? SysErr::kNoEntry : SysErr::kNotFolder};
        resolved += **match;
      }
      if (!last) resolved += '/';
    } else if (!last && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    at = end + 1;
  }
  return {resolved, SysErr::kNone};
}

}  // namespace novra
