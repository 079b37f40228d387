// An open file of the seam that closes itself: the handle is given up when the object goes,
// unless it was closed (its error checked) or kept open past the object; and an open folder
// that closes itself.
#pragma once

#include "platform/platform.h"

namespace novra {

class OpenFile {
 public:
  OpenFile(FileSystem& files, int handle) : files_(files), handle_(handle) {}
  ~OpenFile() {
    if (handle_ >= 0) (void)files_.close(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  /// The handle goes with the file moved.
  OpenFile(OpenFile&& other) noexcept : files_(other.files_), handle_(other.release()) {}
  OpenFile& operator=(OpenFile&&) = delete;
  int handle() const { return handle_; }
  /// Kept open past the object.
  int release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }
  /// Closed here, where its error matters.
  SysErr close() {
    const SysErr err = files_.close(handle_);
    handle_ = -1;
    return err;
  }

 private:
  FileSystem& files_;
  int handle_;
};

/// An open folder of the seam (open_folder, open_folder_in) that closes itself when it goes.
class OpenFolder {
 public:
  OpenFolder(FileSystem& files, int handle) : files_(files), handle_(handle) {}
  ~OpenFolder() { files_.close_folder(handle_); }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int handle() const { return handle_; }

 private:
  FileSystem& files_;
  int handle_;
};

}  // namespace novra
