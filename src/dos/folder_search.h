// The DOS directory search (find first, find next) over a platform folder: the files of one
// folder whose DOS names match a wildcard pattern, in the folder's own order.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "dos/found_names.h"
#include "platform/platform.h"

namespace novra {

/// A name the search found. What it stands for is judged when it is opened (MessageFile).
struct FoundEntry {
  std::string name;       // its DOS name: upper case, 1-8 bytes, a dot, 1-3 bytes
  std::string real_name;  // its name as the folder really spells it
};

/// Finds the names of one folder that DOS would show: no hidden names (a leading dot), only 8.3
/// names, no folders where the listing tells them. Each DOS name is found once, even where the
/// platform holds it in several spellings (17.msg and 17.MSG). No name is looked up: the folder
/// listing is all the search reads. The folder stays open from the first step to the last.
class FolderSearch {
 public:
  /// A pattern such as "NETMAIL\*.MSG": a folder part (backslashes or slashes, matched with case
  /// ignored where its exact spelling is not there) and a wildcard name.
  FolderSearch(FileSystem& files, std::string_view pattern);
  ~FolderSearch();
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  /// The next entry, none at the end, or the error of a device that failed while the folder was
  /// opened or read (a critical error of the search). A folder that does not exist or cannot be
  /// read for any other reason simply has none.
  Result<std::optional<FoundEntry>> next();

  /// The folder as the platform found it ("" the current one) and its open handle (-1 once the
  /// search is over), for opening what it found without walking the path again.
  const std::string& folder_path() const { return folder_path_; }
  int folder() const { return folder_; }
  /// Why the folder could not be opened (kNoEntry, kNotFolder, ...); kNone when it was.
  SysErr folder_error() const { return folder_error_; }

 private:
  void end();
  void size_for_folder();

  FileSystem& files_;
  int folder_ = -1;
  SysErr folder_error_ = SysErr::kNone;
  std::string folder_path_;
  std::string form_;  // the wildcard name in its 11-byte directory-entry form
  FoundNames found_;  // upper-case names found so far
};

}  // namespace novra
