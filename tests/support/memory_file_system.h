// An in-memory file system with logs of what a run did: which files it opened for writing, every
// write, and the handles still open. Folders list their entries in the order they were made. An
// open handle keeps its file, as a descriptor does: a file removed or renamed over stays readable
// and writable through it, without a name; an open folder keeps naming the folder it opened when
// that folder is renamed and its name given to a link. A symbolic link made with add_link is
// followed wherever it stands in the folder part of a path, as the kernel follows it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    bool under_first_byte_lock = false;  // the writing handle held the file's first byte
  };

  MemoryFileSystem();

  // Setting up.
  void add_folder(const std::string& path);
  /// Adds a file, or gives an existing one new contents in place (as a program that rewrites it
  /// does); its folders are made as needed.
  void add_file(const std::string& path, std::string bytes, bool owner_writable = true);
  /// Puts a new file in the place of an existing one, as a rename over it does: handles open on
  /// the old one keep the old one, which has no name any more.
  void replace(const std::string& path, std::string bytes);
  /// The file's permissions forbid this process to write it, its owner write bit set (another
  /// user's file): an open for writing is refused (kAccessDenied), one for reading is not.
  void deny_writing(const std::string& path) { node_at(normal(path)).write_denied = true; }
  /// The file is another user's (its owner is not the user the run acts as), or others than
  /// its owner may write it (a group or others write bit).
  void owned_by_another(const std::string& path) { node_at(normal(path)).owned_by_self = false; }
  void writable_by_others(const std::string& path) { node_at(normal(path)).others_may_write = true; }
  /// A file of `size` bytes that holds only its `bytes` and zeros after them, as a sparse file
  /// does, without the zeros taking memory: reads past the bytes give zeros up to the size.
  void add_sparse(const std::string& path, std::string bytes, int64_t size);
  void append(const std::string& path, std::string_view bytes);
  /// A name that stands for no regular file: a symbolic link (kLink), which an open that follows
  /// no link refuses, or a pipe or device (kOther).
  void add_special(const std::string& path, EntryKind kind);
  /// A symbolic link naming `target` (a path from the root): followed in the folder part of any
  /// path, and at its end by the calls that follow links (open, stat, open_folder).
  void add_link(const std::string& path, const std::string& target);
  /// Another program renaming a folder, with everything in it: a folder opened meanwhile goes
  /// with it.
  void move_folder(const std::string& from, const std::string& to);
  /// Listings give no entry type (kUnknown), as ext2 without filetype or some network file
  /// systems do.
  void list_without_types() { untyped_ = true; }
  /// The modification time of a file, in seconds since 1970; a file made or written gets `now`.
  void set_modified(const std::string& path, int64_t seconds);
  int64_t modified(const std::string& path) const;
  void set_now(int64_t seconds) { now_ = seconds; }
  /// Another program writing a file in the moment right after the next swap of its word has
  /// stored the new word, before the swap looks at the page again: `change` is done to the
  /// file's bytes there, once.
  void after_next_swap(std::function<void(std::string& bytes)> change) {
    after_swap_ = std::move(change);
  }

  // Looking at the result.
  bool exists(const std::string& path) const;
  std::string file(const std::string& path) const;
  /// Every file below the root, by path.
  std::map<std::string, std::string> files() const;
  const std::vector<Write>& writes() const { return writes_; }
  const std::set<std::string>& opened_for_writing() const { return opened_for_writing_; }
  int open_handles() const { return static_cast<int>(handles_.size() + lock_handles_.size()); }
  int open_folders() const { return static_cast<int>(folders_.size()); }

  /// A path as this file system keeps it: "." and empty parts gone, ".." taken back, no "/" at
  /// either end ("" is the root folder).
  static std::string normal(const std::string& path);

  // The seam.
  Result<int> open(const std::string& path, OpenMode mode) override;
  Result<std::size_t> read_at(int handle, int64_t offset, char* buffer, std::size_t size) override;
  Result<std::size_t> write_at(int handle, int64_t offset, const char* data,
                               std::size_t size) override;
  Result<WordSwap> swap_word_at(int handle, int64_t offset, std::string_view expected,
                                uint16_t desired) override;
  SysErr close(int handle) override;
  Result<FileStatus> stat(const std::string& path) override;
  SysErr try_lock_folder(int folder) override;
  Result<int> open_folder(const std::string& path) override;
  Result<std::optional<FolderEntry>> read_folder(int folder) override;
  void close_folder(int folder) override;
  Result<FileStatus> stat_open(int handle) override;
  SysErr may_write_in(int folder, const std::string& folder_path,
                      const std::string& name) override;
  /// Locks, of files and of folders, are held by paths; another program's lock is held with
  /// hold_lock.
  Result<int> try_lock(const std::string& path) override;
  Result<int> open_in(int folder, const std::string& folder_path, const std::string& name,
                      OpenMode mode) override;
  /// A folder handle names the folder it opened: a folder renamed meanwhile (move_folder) is
  /// still the one its names are taken from.
  Result<int> open_folder_in(int folder, const std::string& name) override;
  Result<FileStatus> stat_in(int folder, const std::string& name) override;
  Result<int> create_new_in(int folder, const std::string& name) override;
  SysErr link_in(int folder, const std::string& from, const std::string& to) override;
  SysErr rename_new_in(int folder, const std::string& from, const std::string& to) override;
  SysErr remove_in(int folder, const std::string& name) override;
  SysErr truncate(int handle, int64_t size) override;
  /// A pipe or device (add_special, kOther) opens, as a FIFO with a reader does: what it is
  /// shows in stat_open.
  Result<int> open_for_append(const std::string& path) override;
  Result<std::size_t> append_to(int handle, const char* data, std::size_t size) override;
  /// For setting up: another program removing a file.
  SysErr remove(const std::string& path);
  void hold_lock(const std::string& path) { locked_.insert(normal(path)); }
  bool is_locked(const std::string& path) const { return locked_.count(normal(path)) != 0; }
  /// First-byte locks are held by a file, as a process holds a record lock; another program's
  /// is held with hold_first_byte and let go with release_first_byte.
  SysErr try_lock_first_byte(int handle) override;
  SysErr unlock_first_byte(int handle) override;
  void hold_first_byte(const std::string& path) { node_at(normal(path)).first_byte_holder = kOther; }
  void release_first_byte(const std::string& path) { node_at(normal(path)).first_byte_holder = 0; }
  /// Whether anyone (a handle of the run, or another program) holds the file's first byte.
  bool first_byte_locked(const std::string& path) const {
    const auto it = nodes_.find(normal(path));
    return it != nodes_.end() && it->second->first_byte_holder != 0;
  }

 private:
  struct Node {
    bool folder = false;
    EntryKind special = EntryKind::kRegular;  // kLink or kOther for a name of no regular file
    std::optional<std::string> target;        // what a link made with add_link names
    int64_t modified = 0;
    bool owner_writable = true;
    bool write_denied = false;  // see deny_writing
    bool named = true;  // still in a folder
    bool linked = false;  // given a second name once (link_in): its names are counted
    bool owned_by_self = true;
    bool others_may_write = false;
    std::string data;
    int64_t sparse_size = 0;  // see add_sparse: the size when past the data
    std::vector<std::string> children;  // names, in the order they were made
    int first_byte_holder = 0;          // the handle that locks byte 0, kOther, or 0 for none
  };
  static constexpr int kOther = -1;  // another program holds the lock
  struct Handle {
    std::string path;
    std::shared_ptr<Node> node;
    OpenMode mode;
  };
  struct Listing {
    std::string path;
    std::vector<std::string> names;
    std::size_t next = 0;
    bool locked = false;  // it holds the folder's lock
  };

  /// The path of a name in an open folder; with kNoFolder the name is the path.
  Result<std::string> path_in(int folder, const std::string& name) const;
  Result<int> create_new(const std::string& path);
  SysErr link(const std::string& from, const std::string& to);
  SysErr rename_new(const std::string& from, const std::string& to);
  Result<FileStatus> stat_entry(const std::string& path);
  /// Gives `node` the new name `to`, which must not exist.
  SysErr name_new(const std::string& to, const std::shared_ptr<Node>& node);
  /// Whether another name than `except` stands for the node.
  bool still_linked(const Node& node, const std::string& except) const;
  /// The path as it is kept, every link in its folder part followed, and its last part too when
  /// `follow_last`; kNoEntry or kNotFolder for the folders on the way, kLinkLoop for a loop.
  Result<std::string> resolve(const std::string& path, bool follow_last) const;

  Node& node_at(const std::string& path) { return *nodes_.at(path); }
  FileStatus stat_of(const Node& node) const;

  std::map<std::string, std::shared_ptr<Node>> nodes_;  // "" is the root folder
  std::map<int, Handle> handles_;
  std::map<int, Listing> folders_;
  int next_handle_ = 3;
  int64_t now_ = 1798156800;  // 2026-12-25 00:00:00 UTC
  std::vector<Write> writes_;
  std::set<std::string> opened_for_writing_;
  std::set<std::string> locked_;
  std::map<int, std::string> lock_handles_;
  std::function<void(std::string& bytes)> after_swap_;
  bool untyped_ = false;
};

/// The folder part of a path ("" for a name alone) and its last part.
std::string parent_of(const std::string& path);
std::string leaf_of(const std::string& path);

}  // namespace novra
