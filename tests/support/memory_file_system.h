// An in-memory file system with logs of what a run did: which files it opened for writing, every
// write, and the handles still open. Folders list their entries in the order they were made.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

class MemoryFileSystem : public FileSystem {
 public:
  struct Write {
    std::string path;
    int64_t offset;
    std::string bytes;
  };

  MemoryFileSystem();

  // Setting up.
  void add_folder(const std::string& path);
  /// Adds or replaces a file; its folders are made as needed.
  void add_file(const std::string& path, std::string bytes, bool owner_writable = true);
  void remove(const std::string& path);
  void append(const std::string& path, std::string_view bytes);

  // Looking at the result.
  bool exists(const std::string& path) const;
  std::string file(const std::string& path) const;
  /// Every file below the root, by path.
  std::map<std::string, std::string> files() const;
  const std::vector<Write>& writes() const { return writes_; }
  const std::set<std::string>& opened_for_writing() const { return opened_for_writing_; }
  int open_handles() const { return static_cast<int>(handles_.size()); }
  int open_folders() const { return static_cast<int>(folders_.size()); }
  int opens() const { return opens_; }

  /// A path as this file system keeps it: "." and empty parts gone, ".." taken back, no "/" at
  /// either end ("" is the root folder).
  static std::string normal(const std::string& path);

  // The seam.
  OpenResult open(const std::string& path, OpenMode mode) override;
  IoResult read(int handle, char* buffer, std::size_t size) override;
  IoResult write(int handle, const char* data, std::size_t size) override;
  SysErr seek(int handle, int64_t offset) override;
  SysErr close(int handle) override;
  StatResult stat(const std::string& path) override;
  FolderResult open_folder(const std::string& path) override;
  FolderEntry read_folder(int folder) override;
  void close_folder(int folder) override;

 private:
  struct Node {
    bool folder = false;
    bool owner_writable = true;
    std::string data;
    std::vector<std::string> children;  // names, in the order they were made
  };
  struct Handle {
    std::string path;
    OpenMode mode;
    int64_t position = 0;
  };
  struct Listing {
    std::vector<std::string> names;
    std::size_t next = 0;
  };

  /// kNone, kNoEntry or kNotFolder for the folders on the way to `path`.
  SysErr walk(const std::string& path) const;

  std::map<std::string, Node> nodes_;  // "" is the root folder
  std::map<int, Handle> handles_;
  std::map<int, Listing> folders_;
  int next_handle_ = 3;
  int opens_ = 0;
  std::vector<Write> writes_;
  std::set<std::string> opened_for_writing_;
};

}  // namespace novra
