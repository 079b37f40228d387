// Temporary folders for tests on the real file system.
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace novra {

namespace fs = std::filesystem;

// Makes a uniquely named folder, offers file operations on names relative to it, and deletes the
// tree on destruction. The constructor sets path_, and every other method builds on it through at
// or directly. files takes a snapshot of contents, so two calls around a run can be compared.
TempDir::TempDir() {
  // A new folder of a random name: create_directory tells whether it was made just now.
  std::random_device seed;
  std::mt19937_64 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("novra-test-" + std::to_string(pick()));
    // False means that the folder already existed, so another name is tried rather than sharing
    // it.
    if (fs::create_directory(candidate)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  // The error_code overloads report failures without throwing; an exception leaving a destructor
  // would end the test program.
  std::error_code ignored;
  // Permissions may have been taken away by a test; give them back so that removal works.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // A folder gets its rights back before the increment that descends into it, so its contents
    // can be listed.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string TempDir::at(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  const fs::path file = at(relative);
  // Parents that already exist are no error, so nested names such as "a/b" need no make_folder
  // first.
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string TempDir::read(std::string_view relative) const {
  // A file that cannot be opened reads as an empty string, just like an empty file.
  std::ifstream in(at(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDir::make_folder(std::string_view relative) const { fs::create_directories(at(relative)); }

void TempDir::set_owner_writable(std::string_view relative, bool writable) const {
  fs::permissions(at(relative), fs::perms::owner_write,
                  writable ? fs::perm_options::add : fs::perm_options::remove);
}

std::map<std::string, std::string> TempDir::files() const {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    if (entry.is_regular_file()) {
      // Keys use forward slashes on every platform, so tests can look up "a/b" anywhere.
      const std::string relative = fs::relative(entry.path(), path_).generic_string();
      all[relative] = read(relative);
    }
  }
  return all;
}

}  // namespace novra
