// The in-memory file system.
#include "support/memory_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/word_swap.h"

namespace novra {

// Keeps a tree of files, folders and links in one map from path to shared node, and answers file
// system calls from it. A path is first made normal, then its links are resolved, and the result
// is the key into the map. Each folder also lists its children's names, so whatever adds or drops
// a name has to change both the map and the parent's list. File handles hold the node itself,
// which lets them go on working after the name is removed or replaced. Files, folders and locks
// draw their handles from one counter, and writes through handles are logged for tests to inspect.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// With parent_of it splits "a/b/c" into "a/b" and "c". A path without a slash is its own leaf, and
// its parent is the root, "".
std::string leaf_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root has to exist from the start: top-level names are added to its children, and
// add_folder's climb through the parents ends at it.
MemoryFileSystem::MemoryFileSystem() {
  nodes_[""] = std::make_shared<Node>();
  nodes_[""]->folder = true;
}

// Works on the text alone: "/a//b/../c/" becomes "a/c", and ".." at the root is dropped. Since no
// link is looked up here, "x/.." cancels out even where x is a link to somewhere else.
std::string MemoryFileSystem::normal(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// Walks the path part by part and starts over from the root after each link it replaces. A missing
// last part is no error, because the creating calls need the path of a name that does not exist
// yet; a missing part before it is kNoEntry. With follow_last false a link in last place is
// returned as itself.
Result<std::string> MemoryFileSystem::resolve(const std::string& raw, bool follow_last) const {
  std::string path = normal(raw);
  // As many links as the kernel follows before it gives up (ELOOP).
  for (int hops = 0; hops <= 40; ++hops) {
    std::size_t from = 0;
    bool followed = false;
    for (;;) {
      const std::size_t slash = path.find('/', from);
      const bool last = slash == std::string::npos;
      const auto it = nodes_.find(last ? path : path.substr(0, slash));
      if (it == nodes_.end()) {
        if (last) return path;
        return SysErr::kNoEntry;
      }
      const Node& node = *it->second;
      // Tested before the folder check below, since a link's node is not a folder and would end
      // the walk with kNotFolder.
      if (node.target && (!last || follow_last)) {
        // The target replaces the path walked so far and the rest is kept: with "a/l" linked to
        // "b/c", "a/l/f" becomes "b/c/f". Targets count from the root, not from the link's own
        // folder.
        path = normal(*node.target + (last ? "" : path.substr(slash)));
        followed = true;
        break;
      }
      if (last) return path;
      if (!node.folder) return SysErr::kNotFolder;
      from = slash + 1;
    }
    if (!followed) break;
  }
  return SysErr::kLinkLoop;
}

// Makes the missing parents first, from the top down. A name already taken is left as it is,
// whatever kind of entry it stands for.
void MemoryFileSystem::add_folder(const std::string& raw) {
  const std::string path = normal(raw);
  if (path.empty() || nodes_.count(path) != 0) return;
  add_folder(parent_of(path));
  nodes_[path] = std::make_shared<Node>();
  nodes_[path]->folder = true;
  node_at(parent_of(path)).children.push_back(leaf_of(path));
}

// Fills an existing node in place, so handles already open see the new bytes; replace() is the
// call that leaves them with the old file. Nothing is logged as a write.
void MemoryFileSystem::add_file(const std::string& raw, std::string bytes, bool owner_writable) {
  const std::string path = normal(raw);
  add_folder(parent_of(path));
  std::shared_ptr<Node>& node = nodes_[path];
  // The name joins the parent's list just once, when the node is new; otherwise a rewritten file
  // would be listed twice.
  if (node == nullptr) {
    node = std::make_shared<Node>();
    node_at(parent_of(path)).children.push_back(leaf_of(path));
  }
  node->folder = false;
  node->data = std::move(bytes);
  node->owner_writable = owner_writable;
  node->modified = now_;
}

// Gives a file a large size without the memory for it: what lies between the stored bytes and
// `size` is made up as zeros by read_at.
void MemoryFileSystem::add_sparse(const std::string& path, std::string bytes, int64_t size) {
  add_file(path, std::move(bytes));
  node_at(normal(path)).sparse_size = size;
}

// Puts a fresh node under the old name, as a program does that renames a new file over it. Handles
// opened before keep the old node, now marked as nameless, which swap_word_at reports. Throws if
// there is no such path.
void MemoryFileSystem::replace(const std::string& raw, std::string bytes) {
  std::shared_ptr<Node>& node = nodes_.at(normal(raw));
  node->named = false;
  const bool owner_writable = node->owner_writable;
  node = std::make_shared<Node>();
  node->data = std::move(bytes);
  node->owner_writable = owner_writable;
}

// Takes away the name, not the bytes: an open handle or another hard link still reaches them. A
// link is removed itself, not its target.
SysErr MemoryFileSystem::remove(const std::string& raw) {
  const Result<std::string> resolved = resolve(raw, false);
  if (!resolved.ok()) return resolved.err();
  const std::string& path = *resolved;
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  if (it->second->folder) return SysErr::kIsFolder;
  // Looks for another name while this one is still in the map, hence the path left out of the
  // search. The node turns nameless with its last name.
  if (!still_linked(*it->second, path)) it->second->named = false;
  nodes_.erase(it);
  auto& siblings = node_at(parent_of(path)).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), leaf_of(path)), siblings.end());
  return SysErr::kNone;
}

// Compares nodes by address, so a different file with equal contents does not count as another
// name.
bool MemoryFileSystem::still_linked(const Node& node, const std::string& except) const {
  for (const auto& [path, other] : nodes_) {
    if (other.get() == &node && path != except) return true;
  }
  return false;
}

void MemoryFileSystem::add_special(const std::string& raw, EntryKind kind) {
  add_file(raw, "");
  node_at(normal(raw)).special = kind;
}

// The target need not exist: a link that leads nowhere can be added, and opening it then gives
// kNoEntry.
void MemoryFileSystem::add_link(const std::string& raw, const std::string& target) {
  add_special(raw, EntryKind::kLink);
  node_at(normal(raw)).target = normal(target);
}

void MemoryFileSystem::move_folder(const std::string& raw_from, const std::string& raw_to) {
  const std::string from = normal(raw_from);
  const std::string to = normal(raw_to);
  const auto moved = [&](std::string& path) {
    // The slash in the prefix keeps neighbours out: moving "in" to "out" turns "in/x" into "out/x"
    // and leaves "inbox" alone.
    if (path == from || path.starts_with(from + "/")) path = to + path.substr(from.size());
  };
  // Built as a second map because the keys of a std::map cannot be changed in place. The nodes are
  // shared, not copied, so open handles stay attached.
  std::map<std::string, std::shared_ptr<Node>> renamed;
  for (auto& [path, node] : nodes_) {
    std::string now = path;
    moved(now);
    renamed[now] = node;
  }
  nodes_ = std::move(renamed);
  auto& siblings = node_at(parent_of(from)).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), leaf_of(from)), siblings.end());
  node_at(parent_of(to)).children.push_back(leaf_of(to));
  // Open folders and files follow the move, as real handles do: later calls relative to such a
  // folder find its entries under the new path.
  for (auto& [number, listing] : folders_) moved(listing.path);
  for (auto& [number, handle] : handles_) moved(handle.path);
}

void MemoryFileSystem::set_modified(const std::string& path, int64_t seconds) {
  node_at(normal(path)).modified = seconds;
}

int64_t MemoryFileSystem::modified(const std::string& path) const {
  return nodes_.at(normal(path))->modified;
}

// The one way create_new, link and rename_new give out a name, and it never overwrites. A link in
// last place counts as taken even if its target is missing. On an error neither the map nor the
// parent's list has changed.
SysErr MemoryFileSystem::name_new(const std::string& raw_to, const std::shared_ptr<Node>& node) {
  const Result<std::string> resolved = resolve(raw_to, false);
  if (!resolved.ok()) return resolved.err();
  const std::string& to = *resolved;
  if (nodes_.count(to) != 0) return SysErr::kExists;
  if (const auto parent = nodes_.find(parent_of(to)); parent == nodes_.end() || !parent->second->folder) {
    return SysErr::kNoEntry;
  }
  nodes_[to] = node;
  node_at(parent_of(to)).children.push_back(leaf_of(to));
  return SysErr::kNone;
}

Result<int> MemoryFileSystem::open_for_append(const std::string& raw) {
  const Result<std::string> resolved = resolve(raw, false);
  if (!resolved.ok()) return resolved.err();
  const std::string& path = *resolved;
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return create_new(path);
  // Refused with the error that Linux gives for a link opened without following it.
  if (it->second->special == EntryKind::kLink) return SysErr::kLinkLoop;
  return open(path, OpenMode::kReadWrite);
}

Result<std::size_t> MemoryFileSystem::append_to(int handle, const char* data, std::size_t size) {
  const auto h = handles_.find(handle);
  if (h == handles_.end() || h->second.mode == OpenMode::kRead) return SysErr::kBadHandle;
  std::string& bytes = h->second.node->data;
  // Logged before the bytes are added, while the size is still the offset at which they will land.
  writes_.push_back({h->second.path, static_cast<int64_t>(bytes.size()), std::string(data, size)});
  bytes.append(data, size);
  h->second.node->modified = now_;
  return size;
}

Result<int> MemoryFileSystem::create_new(const std::string& raw) {
  const Result<std::string> resolved = resolve(raw, false);
  if (!resolved.ok()) return resolved.err();
  const std::string& path = *resolved;
  auto node = std::make_shared<Node>();
  node->modified = now_;
  if (const SysErr err = name_new(path, node); err != SysErr::kNone) return err;
  opened_for_writing_.insert(path);
  const int handle = next_handle_++;
  handles_[handle] = Handle{path, node, OpenMode::kReadWrite};
  return handle;
}

// Both names share one node, so a write through either shows in both. The mark set on success
// tells stat_of that it has to count names.
SysErr MemoryFileSystem::link(const std::string& raw_from, const std::string& raw_to) {
  const Result<std::string> resolved = resolve(raw_from, false);
  if (!resolved.ok()) return resolved.err();
  const std::string& from = *resolved;
  const auto it = nodes_.find(from);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  if (it->second->folder) return SysErr::kAccessDenied;
  const SysErr err = name_new(raw_to, it->second);
  if (err == SysErr::kNone) it->second->linked = true;
  return err;
}

// Adds the new name before dropping the old, so a failure leaves the file where it was. Renaming a
// file to its own name gives kExists. Open handles keep working but still log writes under the old
// path.
SysErr MemoryFileSystem::rename_new(const std::string& raw_from, const std::string& raw_to) {
  const Result<std::string> resolved = resolve(raw_from, false);
  if (!resolved.ok()) return resolved.err();
  const std::string from = *resolved;
  const auto it = nodes_.find(from);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  const std::shared_ptr<Node> node = it->second;
  if (node->folder) return SysErr::kAccessDenied;
  if (const SysErr err = name_new(raw_to, node); err != SysErr::kNone) return err;
  nodes_.erase(from);
  auto& siblings = node_at(parent_of(from)).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), leaf_of(from)), siblings.end());
  return SysErr::kNone;
}

// Shortens or lengthens, the added bytes being zeros. The log gets an entry with the new size as
// its offset and a marker in place of bytes.
SysErr MemoryFileSystem::truncate(int handle, int64_t size) {
  const auto h = handles_.find(handle);
  if (h == handles_.end() || h->second.mode == OpenMode::kRead) return SysErr::kBadHandle;
  if (size < 0) return SysErr::kOther;
  h->second.node->data.resize(static_cast<std::size_t>(size), '\0');
  writes_.push_back({h->second.path, size, "(truncated)"});
  return SysErr::kNone;
}

Result<FileStatus> MemoryFileSystem::stat_entry(const std::string& raw) {
  const Result<std::string> path = resolve(raw, false);
  if (!path.ok()) return path.err();
  const auto it = nodes_.find(*path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  return stat_of(*it->second);
}

// Goes by the folder's present path, so it stays right after move_folder. Without a folder the
// name is taken as a whole path.
Result<std::string> MemoryFileSystem::path_in(int folder, const std::string& name) const {
  if (folder == kNoFolder) return name;
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return SysErr::kBadHandle;
  return normal(it->second.path + "/" + name);
}

Result<int> MemoryFileSystem::open_folder_in(int folder, const std::string& name) {
  const Result<std::string> in = path_in(folder, name);
  if (!in.ok()) return in.err();
  const Result<std::string> path = resolve(*in, false);
  if (!path.ok()) return path.err();
  const auto it = nodes_.find(*path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  // Unlike open_folder, this refuses a link in last place, so a folder swapped for a link is not
  // entered by mistake.
  if (it->second->special == EntryKind::kLink) return SysErr::kLinkLoop;
  if (!it->second->folder) return SysErr::kNotFolder;
  const int opened = next_handle_++;
  folders_[opened] = Listing{*path, it->second->children, 0};
  return opened;
}

Result<FileStatus> MemoryFileSystem::stat_in(int folder, const std::string& name) {
  const Result<std::string> path = path_in(folder, name);
  if (!path.ok()) return path.err();
  return stat_entry(*path);
}

Result<int> MemoryFileSystem::create_new_in(int folder, const std::string& name) {
  const Result<std::string> path = path_in(folder, name);
  if (!path.ok()) return path.err();
  return create_new(*path);
}

SysErr MemoryFileSystem::link_in(int folder, const std::string& from, const std::string& to) {
  const Result<std::string> source = path_in(folder, from);
  if (!source.ok()) return source.err();
  // The second path_in needs no check: it can fail just on an unknown folder handle, and the first
  // call has ruled that out.
  return link(*source, *path_in(folder, to));
}

SysErr MemoryFileSystem::rename_new_in(int folder, const std::string& from, const std::string& to) {
  const Result<std::string> source = path_in(folder, from);
  if (!source.ok()) return source.err();
  return rename_new(*source, *path_in(folder, to));
}

SysErr MemoryFileSystem::remove_in(int folder, const std::string& name) {
  const Result<std::string> path = path_in(folder, name);
  if (!path.ok()) return path.err();
  return remove(*path);
}

Result<int> MemoryFileSystem::open_in(int folder, const std::string& folder_path,
                                      const std::string& name, OpenMode mode) {
  // With no such folder handle open, the path is the two strings joined as they are, so
  // folder_path has to bring its own closing slash.
  const Result<std::string> in = folders_.count(folder) != 0
                                     ? path_in(folder, name)
                                     : Result<std::string>(folder_path + name);
  if (!in.ok()) return in.err();
  const Result<std::string> path = resolve(*in, false);
  if (!path.ok()) return path.err();
  const auto it = nodes_.find(*path);
  if (it != nodes_.end() && it->second->special == EntryKind::kLink) return SysErr::kLinkLoop;
  return open(*path, mode);
}

// A change from outside, as if by another program: it needs no handle, leaves the modified time
// alone and is not logged.
void MemoryFileSystem::append(const std::string& path, std::string_view bytes) {
  node_at(normal(path)).data.append(bytes);
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return nodes_.count(normal(path)) != 0;
}

std::string MemoryFileSystem::file(const std::string& path) const {
  return nodes_.at(normal(path))->data;
}

// A file with two names appears twice, links and other special entries appear with their own data,
// and a sparse file shows just its stored bytes.
std::map<std::string, std::string> MemoryFileSystem::files() const {
  std::map<std::string, std::string> all;
  for (const auto& [path, node] : nodes_) {
    if (!node->folder) all[path] = node->data;
  }
  return all;
}

Result<int> MemoryFileSystem::open(const std::string& raw, OpenMode mode) {
  const Result<std::string> resolved = resolve(raw, true);
  if (!resolved.ok()) return resolved.err();
  const std::string& path = *resolved;
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  const bool writing = mode != OpenMode::kRead;
  // A folder may be opened for reading: stat_open works on such a handle, while read_at answers
  // kIsFolder.
  if (it->second->folder && writing) return SysErr::kIsFolder;
  if (writing && (!it->second->owner_writable || it->second->write_denied)) {
    return SysErr::kAccessDenied;
  }
  if (writing) opened_for_writing_.insert(path);
  const int handle = next_handle_++;
  // The path kept is the one after links, so the write log names the real file and not the link it
  // was opened by.
  handles_[handle] = Handle{path, it->second, mode};
  return handle;
}

Result<std::size_t> MemoryFileSystem::read_at(int handle, int64_t offset, char* buffer,
                                              std::size_t size) {
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return SysErr::kBadHandle;
  if (h->second.node->folder) return SysErr::kIsFolder;
  if (offset < 0) return SysErr::kOther;
  const Node& node = *h->second.node;
  const std::string& data = node.data;
  // Stored bytes and the end of the file are handled here, the hole below. With 10 bytes stored
  // and a sparse size of 100, 20 bytes asked for at 4 give 6, at 10 give 20 zeros, at 95 give 5
  // and at 100 none. A short count therefore does not mean the end; zero does, when bytes were
  // asked for.
  if (offset >= node.sparse_size || offset < static_cast<int64_t>(data.size())) {
    const auto pos = static_cast<std::size_t>(offset);
    if (pos >= data.size()) return std::size_t{0};
    const std::size_t n = std::min(size, data.size() - pos);
    std::copy_n(data.data() + pos, n, buffer);
    return n;
  }
  // The hole of a sparse file reads as zeros.
  const auto n = static_cast<std::size_t>(
      std::min<int64_t>(static_cast<int64_t>(size), node.sparse_size - offset));
  std::fill_n(buffer, n, '\0');
  return n;
}

Result<std::size_t> MemoryFileSystem::write_at(int handle, int64_t offset, const char* data,
                                               std::size_t size) {
  const auto h = handles_.find(handle);
  if (h == handles_.end() || h->second.mode == OpenMode::kRead) return SysErr::kBadHandle;
  if (offset < 0) return SysErr::kOther;
  if (h->second.node->sparse_size > 0) return SysErr::kTooLarge;  // never written by a test
  std::string& bytes = h->second.node->data;
  const auto pos = static_cast<std::size_t>(offset);
  // A write past the end fills the gap with zeros: 4 bytes at offset 10 of a 6-byte file make it
  // 14 long, with bytes 6 to 9 zero.
  if (bytes.size() < pos + size) bytes.resize(pos + size, '\0');
  std::copy_n(data, size, bytes.data() + pos);
  h->second.node->modified = now_;
  // The last field tells whether this very handle held the first-byte lock at the moment of
  // writing; a lock held by another handle does not count.
  writes_.push_back({h->second.path, offset, std::string(data, size),
                     h->second.node->first_byte_holder == handle});
  return size;
}

// Writes a two-byte word, low byte first, if the file still starts with `expected`, then checks
// again that nothing else moved. Both the swap and a later undoing of it are logged as writes.
Result<WordSwap> MemoryFileSystem::swap_word_at(int handle, int64_t offset,
                                                std::string_view expected, uint16_t desired) {
  const auto h = handles_.find(handle);
  if (h == handles_.end() || h->second.mode == OpenMode::kRead) return SysErr::kBadHandle;
  if (!swap_fits(offset, expected)) return SysErr::kOther;
  const auto pos = static_cast<std::size_t>(offset);
  std::string& bytes = h->second.node->data;
  // Asked first so that a file too short for the word is told apart from a changed one. A file
  // that holds the word but is shorter than `expected` fails the comparison and counts as changed.
  if (bytes.size() < pos + 2) return WordSwap::kTooShort;
  if (bytes.compare(0, expected.size(), expected) != 0) return WordSwap::kChanged;
  const char word[2] = {static_cast<char>(desired & 0xFF), static_cast<char>(desired >> 8)};
  std::copy_n(word, 2, bytes.data() + pos);
  writes_.push_back({h->second.path, offset, std::string(word, 2)});
  if (after_swap_) {
    // The hook is cleared before it runs, so it fires for one swap and not again, even if it makes
    // a swap itself. It stands for another program's change at the worst moment, and may cut the
    // file short.
    std::exchange(after_swap_, nullptr)(bytes);
    if (bytes.size() < pos + 2) return WordSwap::kTooShort;
  }
  // The page looked at once more, as both platforms do: a change in between puts the old word
  // back while the word is still the new one, and nothing of the swap stays.
  const bool rest_kept =
      bytes.size() >= expected.size() && bytes.compare(0, pos, expected.substr(0, pos)) == 0 &&
      bytes.compare(pos + 2, expected.size() - pos - 2, expected.substr(pos + 2)) == 0;
  const bool word_kept = bytes.compare(pos, 2, word, 2) == 0;
  if (!rest_kept || !word_kept) {
    // The old word goes back just where ours still stands; otherwise the undoing would wipe out
    // what someone else wrote there since.
    if (word_kept) {
      std::copy_n(expected.data() + pos, 2, bytes.data() + pos);
      writes_.push_back({h->second.path, offset, std::string(expected.substr(pos, 2))});
    }
    return WordSwap::kChanged;
  }
  // The swap went through in either case, but with the name gone the path no longer leads to the
  // file that was changed.
  return h->second.node->named ? WordSwap::kSwapped : WordSwap::kSwappedUnnamed;
}

SysErr MemoryFileSystem::close(int handle) {
  // Handles from try_lock end here too; the shared counter keeps them from being mistaken for
  // files. The lock file itself stays in the tree.
  if (const auto lock = lock_handles_.find(handle); lock != lock_handles_.end()) {
    locked_.erase(lock->second);
    lock_handles_.erase(lock);
    return SysErr::kNone;
  }
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return SysErr::kBadHandle;
  // A record lock goes with the handle that took it.
  if (h->second.node->first_byte_holder == handle) h->second.node->first_byte_holder = 0;
  handles_.erase(h);
  return SysErr::kNone;
}

// The holder is kept in the node, so two handles on one file compete even when opened by different
// names. Zero means nobody; the holder may ask again and succeeds.
SysErr MemoryFileSystem::try_lock_first_byte(int handle) {
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return SysErr::kBadHandle;
  int& holder = h->second.node->first_byte_holder;
  if (holder != 0 && holder != handle) return SysErr::kLocked;
  holder = handle;
  return SysErr::kNone;
}

// Succeeds without effect when this handle does not hold the lock, and leaves another handle's
// lock in place.
SysErr MemoryFileSystem::unlock_first_byte(int handle) {
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return SysErr::kBadHandle;
  int& holder = h->second.node->first_byte_holder;
  if (holder == handle) holder = 0;
  return SysErr::kNone;
}

// Locks by path, creating an empty file if none is there. A second try fails until the first
// handle is closed, even within the same program.
Result<int> MemoryFileSystem::try_lock(const std::string& raw) {
  const Result<std::string> resolved = resolve(raw, false);
  if (!resolved.ok()) return resolved.err();
  const std::string& path = *resolved;
  if (locked_.count(path) != 0) return SysErr::kLocked;
  if (nodes_.count(path) == 0) add_file(path, "");
  locked_.insert(path);
  const int handle = next_handle_++;
  lock_handles_[handle] = path;
  return handle;
}

SysErr MemoryFileSystem::may_write_in(int /*folder*/, const std::string& folder_path,
                                      const std::string& name) {
  const Result<std::string> path = resolve(folder_path + name, false);
  if (!path.ok()) return path.err();
  const auto it = nodes_.find(*path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  const Node& node = *it->second;
  // The same two conditions that open() checks for writing, but nothing is opened or noted as
  // opened for writing.
  return !node.owner_writable || node.write_denied ? SysErr::kAccessDenied : SysErr::kNone;
}

FileStatus MemoryFileSystem::stat_of(const Node& node) const {
  // A file's names: the paths that stand for it, counted once link_in gave it another.
  uint32_t names = node.named ? 1 : 0;
  // The walk through the whole map is made just for nodes that were hard-linked; for others the
  // mark alone gives 1 or 0.
  if (node.linked) {
    names = 0;
    for (const auto& [path, other] : nodes_) names += other.get() == &node ? 1 : 0;
  }
  // The larger of stored and sparse size is reported, and the node's address serves as the file's
  // identity: hard links to one file show the same number.
  return {node.folder ? EntryKind::kFolder : node.special,
          node.owner_writable,
          std::max(static_cast<int64_t>(node.data.size()), node.sparse_size),
          names,
          1,
          reinterpret_cast<uintptr_t>(&node),
          node.modified,
          node.owned_by_self,
          node.others_may_write};
}

Result<FileStatus> MemoryFileSystem::stat(const std::string& raw) {
  const Result<std::string> path = resolve(raw, true);
  if (!path.ok()) return path.err();
  const auto it = nodes_.find(*path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  return stat_of(*it->second);
}

// Works on the node, so it still answers after the file was removed, then with zero names.
Result<FileStatus> MemoryFileSystem::stat_open(int handle) {
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return SysErr::kBadHandle;
  return stat_of(*h->second.node);
}

Result<int> MemoryFileSystem::open_folder(const std::string& raw) {
  const Result<std::string> path = resolve(raw, true);
  if (!path.ok()) return path.err();
  const auto it = nodes_.find(*path);
  if (it == nodes_.end()) return SysErr::kNoEntry;
  if (!it->second->folder) return SysErr::kNotFolder;
  const int folder = next_handle_++;
  // The names are copied at opening, so files added or removed while the folder is being read do
  // not disturb the listing.
  folders_[folder] = Listing{*path, it->second->children, 0};
  return folder;
}

Result<std::optional<FolderEntry>> MemoryFileSystem::read_folder(int folder) {
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return SysErr::kBadHandle;
  // The end of the listing is an empty value, not an error.
  if (it->second.next >= it->second.names.size()) return std::optional<FolderEntry>();
  const std::string& name = it->second.names[it->second.next++];
  const auto node = nodes_.find(normal(it->second.path + "/" + name));
  // The kind is looked up now, not at opening, so an entry removed in between comes back as
  // unknown. The untyped setting makes every kind unknown, leaving callers to ask stat.
  const EntryKind kind = node == nodes_.end() || untyped_ ? EntryKind::kUnknown
                         : node->second->folder             ? EntryKind::kFolder
                                                            : node->second->special;
  return std::optional<FolderEntry>(FolderEntry{name, kind, false});
}

// Asking again on the same handle succeeds, while a second handle on the same folder gets kLocked.
// Folder locks and those of try_lock share one set of paths.
SysErr MemoryFileSystem::try_lock_folder(int folder) {
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return SysErr::kBadHandle;
  if (it->second.locked) return SysErr::kNone;
  if (locked_.count(it->second.path) != 0) return SysErr::kLocked;
  locked_.insert(it->second.path);
  it->second.locked = true;
  return SysErr::kNone;
}

void MemoryFileSystem::close_folder(int folder) {
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  // Releases the lock just if this handle took it, so closing a second handle on the folder leaves
  // the first one's lock standing.
  if (it->second.locked) locked_.erase(it->second.path);
  folders_.erase(it);
}

}  // namespace novra
