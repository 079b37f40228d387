// File and directory services above the platform seam.
#include "dos/file_services.h"

#include "dos/dos_names.h"
#include "dos/path_resolver.h"
#include "base/failure.h"
#include "base/text.h"

namespace novra {
namespace {

constexpr int16_t kNoMoreFiles = 18;
constexpr int16_t kPathNotFound = 3;
constexpr int16_t kFileNotFoundStatus = 2;
constexpr int16_t kInvalidAccess = 12;
constexpr int16_t kFewerBytes = -1;

}  // namespace

FileServices::~FileServices() { end_search(); }

void FileServices::end_search() {
  if (folder_ >= 0) files_.close_folder(folder_);
  folder_ = -1;
  found_.clear();
}

// A hard error of the device while the folder is read goes to the error trap, as on DOS.
void FileServices::fail_search() {
  end_search();
  raise_failure(kDeviceIoError);
}

int16_t FileServices::FIND_FIRST(std::string_view pattern, int16_t attribute) {
  end_search();
  found_any_ = false;
  if (pattern.empty()) return kFewerBytes;
  const std::string converted = platform_path(pattern);
  const std::size_t slash = converted.rfind('/');
  folder_text_ = slash == std::string::npos ? "" : converted.substr(0, slash + 1);
  form_ = wildcard_form(slash == std::string::npos ? converted : converted.substr(slash + 1));
  attribute_ = attribute;

  folder_path_ = folder_text_;
  FolderResult opened = unless_interrupted(
      [&] { return files_.open_folder(folder_path_.empty() ? "." : folder_path_); });
  if (opened.err == SysErr::kNoEntry) {
    const ResolvedPath resolved = resolve_ignoring_case(files_, folder_text_);
    if (resolved.err == SysErr::kNone) {
      folder_path_ = resolved.path;
      opened = unless_interrupted([&] { return files_.open_folder(folder_path_); });
    }
  }
  if (opened.err == SysErr::kIo) fail_search();
  if (opened.err != SysErr::kNone) {
    return opened.err == SysErr::kAccessDenied ? 5 : kPathNotFound;
  }
  folder_ = opened.folder;
  const int16_t status = search_on();
  return status == kNoMoreFiles ? kFileNotFoundStatus : status;
}

int16_t FileServices::FIND_NEXT() {
  if (folder_ < 0) return kNoMoreFiles;
  return search_on();
}

int16_t FileServices::search_on() {
  for (;;) {
    const FolderEntry entry = unless_interrupted([&] { return files_.read_folder(folder_); });
    if (entry.err == SysErr::kIo) fail_search();
    if (!entry.name) break;
    const std::string& name = *entry.name;
    // Names beginning with a dot are hidden; DOS shows only 8.3 names.
    if (name[0] == '.' || !is_dos_short_name(name)) continue;
    std::string upper = upper_ascii(name);
    if (!matches_wildcard(form_, upper)) continue;
    // Taken before the status call, given back when the entry turns out not to be found.
    if (!found_.insert(upper)) continue;
    const StatResult st =
        unless_interrupted([&] { return files_.stat_in(folder_, folder_path_, name); });
    if (st.err == SysErr::kIo) fail_search();
    int16_t attr = -1;
    if (st.err != SysErr::kNone) {
      // Gone since the folder was read, or out of reach: not found.
    } else if (st.kind == EntryKind::kRegular) {
      attr = st.owner_writable ? 0 : kAttrReadOnly;
    } else if (st.kind == EntryKind::kFolder && (attribute_ & kAttrFolder) != 0) {
      attr = kAttrFolder;
    }
    if (attr < 0) {
      found_.erase(upper);
      continue;
    }
    found_real_name_ = name;
    found_name_ = std::move(upper);
    found_any_ = true;
    found_attr_ = attr;
    found_size_ = st.size;
    return 0;
  }
  end_search();
  return kNoMoreFiles;
}

bool FileServices::names_found_entry(std::string_view path) const {
  return found_any_ && path.size() == folder_text_.size() + found_name_.size() &&
         path.starts_with(folder_text_) && path.ends_with(found_name_);
}

int16_t FileServices::FOUND_NAME(std::string& buffer) const {
  if (buffer.size() < 12) return -1;
  buffer.replace(0, found_name_.size(), found_name_);
  return static_cast<int16_t>(found_name_.size());
}

void FileServices::FILE_OPEN(std::string_view name, int16_t access, int16_t /*share*/,
                             int16_t& handle, int16_t& status) {
  if (name.empty()) {
    status = kFileNotFoundStatus;
    return;
  }
  OpenMode mode = OpenMode::kRead;
  switch (access & 3) {
    case 0: mode = OpenMode::kRead; break;
    case 1: mode = OpenMode::kWrite; break;
    case 2: mode = OpenMode::kReadWrite; break;
    default:
      handle = 0;
      status = kInvalidAccess;
      return;
  }
  std::string path = platform_path(name);
  const bool found_entry = names_found_entry(path);
  // A found entry opens by its real name from the folder the search has open.
  auto open_as = [&](OpenMode m) {
    return unless_interrupted([&] {
      return found_entry ? files_.open_in(folder_, folder_path_, found_real_name_, m)
                         : files_.open(path, m);
    });
  };
  OpenResult r = open_as(mode);
  SysErr missing = SysErr::kNoEntry;
  if (r.err == SysErr::kNoEntry && !found_entry) {
    ResolvedPath resolved = resolve_ignoring_case(files_, path);
    missing = resolved.err;
    if (resolved.err == SysErr::kNone && resolved.path != path) {
      path = std::move(resolved.path);
      r = open_as(mode);
    }
  }
  // DOS opens a file on a write-protected disk; the write is what fails.
  bool write_protected = false;
  if (r.err == SysErr::kReadOnlyFs && mode != OpenMode::kRead) {
    r = open_as(OpenMode::kRead);
    write_protected = r.err == SysErr::kNone;
  }
  if (r.err == SysErr::kIo) raise_failure(kDeviceIoError);
  if (r.err == SysErr::kNone && (r.handle <= 0 || r.handle > 32767)) {
    files_.close(r.handle);
    r = {-1, SysErr::kTooManyOpen};
  }
  if (r.err != SysErr::kNone) {
    handle = 0;
    status = r.err == SysErr::kNoEntry ? dos_open_status(missing == SysErr::kNone ? r.err : missing)
                                       : dos_open_status(r.err);
    return;
  }
  handle = static_cast<int16_t>(r.handle);
  status = 0;
  handles_[handle] = HandleState{write_protected, found_entry ? found_size_ : -1, -1};
}

namespace {

struct Transfer {
  std::size_t total = 0;
  SysErr err = SysErr::kNone;  // what stopped it, kNone for the end of the file or the data
};

// Moves up to `size` bytes with as many calls as it takes: a signal or a partial transfer is no
// reason to stop, an error or a call that moves nothing is, and so is reaching `enough` (the
// size of a file known to be shorter, which spares the call that would only find its end).
template <typename Call>
Transfer transfer(std::size_t size, std::size_t enough, Call call) {
  Transfer t;
  while (t.total < size) {
    const IoResult r = unless_interrupted([&] { return call(t.total); });
    if (r.err != SysErr::kNone) {
      t.err = r.err;
      break;
    }
    if (r.count == 0) break;
    t.total += r.count;
    if (t.total >= enough) break;
  }
  return t;
}

}  // namespace

void FileServices::FILE_READ(int16_t handle, std::string& buffer, int32_t& count,
                             int16_t& status) {
  if (buffer.empty()) return;
  std::size_t enough = buffer.size();
  if (const auto it = handles_.find(handle); it != handles_.end()) {
    HandleState& h = it->second;
    if (h.position >= 0) {
      (void)files_.seek(handle, h.position);
      h.position = -1;
    }
    if (h.size_hint >= 0 && static_cast<uint64_t>(h.size_hint) < enough) {
      enough = static_cast<std::size_t>(h.size_hint);
    }
    h.size_hint = -1;
  }
  const Transfer t = transfer(buffer.size(), enough, [&](std::size_t done) {
    return files_.read(handle, buffer.data() + done, buffer.size() - done);
  });
  if (t.err == SysErr::kIo) raise_failure(kDeviceIoError);
  if (t.err != SysErr::kNone) {
    count = 0;
    status = dos_open_status(t.err);
    return;
  }
  count = static_cast<int32_t>(t.total);
  status = t.total == buffer.size() ? 0 : kFewerBytes;
}

void FileServices::FILE_WRITE(int16_t handle, std::string_view data, int32_t& count,
                              int16_t& status) {
  if (data.empty()) return;
  const auto it = handles_.find(handle);
  HandleState* h = it == handles_.end() ? nullptr : &it->second;
  // After a seek the write goes to that offset in the same call, and the position after it
  // stays pending for whatever comes next.
  const int64_t at = h != nullptr ? h->position : -1;
  const Transfer t = transfer(data.size(), data.size(), [&](std::size_t done) {
    if (at >= 0) {
      return files_.write_at(handle, at + static_cast<int64_t>(done), data.data() + done,
                             data.size() - done);
    }
    return files_.write(handle, data.data() + done, data.size() - done);
  });
  if (at >= 0) h->position = at + static_cast<int64_t>(t.total);
  if (t.err == SysErr::kIo) raise_failure(kWriteFault);
  if (t.err == SysErr::kReadOnlyFs) raise_failure(kPermissionDenied);
  if (t.err == SysErr::kBadHandle && h != nullptr && h->write_protected) {
    raise_failure(kPermissionDenied);
  }
  // A full disk is no error for DOS: fewer bytes were written.
  if (t.err != SysErr::kNone && t.err != SysErr::kNoSpace && t.err != SysErr::kTooLarge) {
    count = 0;
    status = dos_open_status(t.err);
    return;
  }
  count = static_cast<int32_t>(t.total);
  status = t.total == data.size() ? 0 : kFewerBytes;
}

void FileServices::FILE_SEEK(int16_t handle, int32_t position) {
  // The platform is told with the next read or write, in the same call where it can be.
  const auto it = handles_.find(handle);
  if (it == handles_.end()) {
    (void)files_.seek(handle, int64_t{position} - 1);
    return;
  }
  it->second.position = int64_t{position} - 1;
  it->second.size_hint = -1;
}

void FileServices::FILE_CLOSE(int16_t handle) {
  files_.close(handle);
  handles_.erase(handle);
}

}  // namespace novra
