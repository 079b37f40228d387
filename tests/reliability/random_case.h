// Random runs: a command line from the real grammar of addresses, patterns and switches, a
// NOVRA.CFG, and folders of messages with random attribute words, TOPT lines anywhere, short and
// empty files, odd names and read-only files. The choices come from a seed (the property test)
// or from a fuzzer's bytes (the whole-run fuzz target), through the same generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_file_system.h"

namespace novra {

class Choices {
 public:
  virtual ~Choices() = default;
  /// A number in 0..n-1, n at least 1.
  virtual uint32_t below(uint32_t n) = 0;

  bool percent(uint32_t p) { return below(100) < p; }
  std::string pick(std::initializer_list<std::string_view> items);
};

/// splitmix64: the same sequence on every platform and standard library.
class SeededChoices final : public Choices {
 public:
  explicit SeededChoices(uint64_t seed) : state_(seed) {}
  uint32_t below(uint32_t n) override;

 private:
  uint64_t state_;
};

/// Takes the choices from bytes; once they are used up every choice is 0.
class ByteChoices final : public Choices {
 public:
  ByteChoices(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint32_t below(uint32_t n) override;

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct RunCase {
  std::vector<std::string> args;
  std::set<std::string> read_only;
  /// The folder the run must scan, when the configuration names a known one.
  std::optional<std::string> scanned_folder;
  /// The command line, NOVRA.CFG and the files, for a failure message.
  std::string description;
};

/// Fills `files` (empty on entry) and returns the command line and what the run must respect.
RunCase make_random_case(Choices& choices, MemoryFileSystem& files);

/// The messages of a random case in `folder` ("" the current one; made when not there), with
/// files of other kinds beside them and messages elsewhere: adds to `rc`'s read-only files and
/// description, not to its command line.
void add_random_folder(Choices& choices, MemoryFileSystem& files, const std::string& folder,
                       RunCase& rc);

}  // namespace novra
