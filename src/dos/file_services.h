// The DOS file and directory services the scan uses: a directory search with its two getters,
// and handle-based file access. Ordinary errors come back as DOS status values (0 done, -1
// fewer bytes than asked or an empty pattern, positive the DOS error code); only a hard error of
// the device is raised as a failure (57 read or open, 25 write, 70 write-protected).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dos/found_names.h"
#include "platform/platform.h"

namespace novra {

inline constexpr int16_t kAttrReadOnly = 1;
inline constexpr int16_t kAttrFolder = 16;

class FileServices {
 public:
  explicit FileServices(FileSystem& files) : files_(files) {}
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  /// Starts a search of the folder the pattern names; attribute 0 finds normal files only.
  int16_t FIND_FIRST(std::string_view pattern, int16_t attribute);
  int16_t FIND_NEXT();
  int16_t FOUND_ATTR() const { return found_attr_; }
  /// Copies the found name (upper case, at most 12 bytes) to the start of `buffer` and returns
  /// its length; -1 when the buffer is shorter than 12 bytes.
  int16_t FOUND_NAME(std::string& buffer) const;

  /// access 0 read, 1 write, 2 read and write; the share code has no meaning here.
  void FILE_OPEN(std::string_view name, int16_t access, int16_t share, int16_t& handle,
                 int16_t& status);
  /// Reads as many bytes as `buffer` holds into it; bytes past the count keep their values.
  void FILE_READ(int16_t handle, std::string& buffer, int32_t& count, int16_t& status);
  void FILE_WRITE(int16_t handle, std::string_view data, int32_t& count, int16_t& status);
  /// Position 1 is the first byte of the file.
  void FILE_SEEK(int16_t handle, int32_t position);
  void FILE_CLOSE(int16_t handle);

 private:
  int16_t search_on();
  void end_search();
  [[noreturn]] void fail_search();

  FileSystem& files_;
  // The search: its folder stays open from FIND_FIRST until FIND_NEXT finds no more.
  int folder_ = -1;
  int16_t attribute_ = 0;
  std::string folder_text_;  // the pattern's folder as given, "/" separated
  std::string folder_path_;  // the same folder as found on the platform
  std::string form_;         // the pattern's 11-byte wildcard form
  FoundNames found_;  // upper-case names already found in this search
  // The last entry found: what FOUND_NAME and FOUND_ATTR give, and its name as it really is in
  // its folder, so that opening it by its DOS name does not read the folder again.
  std::string found_name_;
  int16_t found_attr_ = 0;
  int64_t found_size_ = 0;
  std::string found_real_name_;
  bool found_any_ = false;

  /// Whether a platform path names the last entry found, by the DOS name the search gave it.
  bool names_found_entry(std::string_view path) const;

  // What is known of an open handle beyond what the platform keeps.
  struct HandleState {
    bool write_protected = false;  // opened for reading only: the medium is write-protected
    int64_t size_hint = -1;        // the size the search saw, until the first read
    int64_t position = -1;         // a position set but not yet given to the platform
  };
  std::unordered_map<int16_t, HandleState> handles_;
};

}  // namespace novra
