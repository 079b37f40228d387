// Case-insensitive path resolution, used only when the exact spelling of a name is not there.
#include "dos/path_resolver.h"

#include <optional>
#include <string_view>

#include "base/text.h"

namespace novra {
namespace {

std::optional<std::string> find_ignoring_case(FileSystem& files, const std::string& folder,
                                              std::string_view name) {
  const FolderResult opened =
      unless_interrupted([&] { return files.open_folder(folder.empty() ? "." : folder); });
  if (opened.err != SysErr::kNone) return std::nullopt;
  std::optional<std::string> match;
  for (;;) {
    FolderEntry entry = unless_interrupted([&] { return files.read_folder(opened.folder); });
    if (!entry.name) break;  // the end, or a folder that cannot be read: no such name
    if (equal_ignoring_case(*entry.name, name)) {
      match = std::move(entry.name);
      break;
    }
  }
  files.close_folder(opened.folder);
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
          unless_interrupted([&] { return files.stat(exact); }).err != SysErr::kNoEntry;
      if (exists) {
        resolved = std::move(exact);
      } else if (auto match = find_ignoring_case(files, resolved, part)) {
        resolved += *match;
      } else {
        return {path, last ? SysErr::kNoEntry : SysErr::kNotFolder};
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
