// A real temporary folder, removed with everything in it when the object goes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace novra {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// The full path of a name inside the folder.
  std::string at(std::string_view relative) const;
  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;
  void make_folder(std::string_view relative) const;
  void set_owner_writable(std::string_view relative, bool writable) const;
  /// Every regular file below the folder, by relative path.
  std::map<std::string, std::string> files() const;

 private:
  std::string path_;
};

}  // namespace novra
