// A numbered failure: the run stops the step it was in and prints the error report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace novra {

// Failure numbers, as the DOS program's error report shows them.
inline constexpr int16_t kOutOfTextSpace = 14;    // a text would grow past 32,767 bytes
inline constexpr int16_t kWriteFault = 25;        // critical error: write fault
inline constexpr int16_t kFileNotFound = 53;      // NOVRA.CFG does not exist
inline constexpr int16_t kDeviceIoError = 57;     // critical error: any other kind
inline constexpr int16_t kInputPastEnd = 62;      // NOVRA.CFG holds no item
inline constexpr int16_t kPermissionDenied = 70;  // write-protected medium, or access denied
inline constexpr int16_t kPathAccessError = 75;   // any other failure to open or read a file

/// Where in the run a failure arose. The error report shows it as a location number, and with
/// the bell once the header lines are out.
enum class Stage : uint8_t {
  kStartUp,  // location 0: the command line
  kSetUp,    // location 2: NOVRA.CFG and the header lines
  kScan,     // location 2: the search, a file's number, opening it
  kMessage,  // location 1090: reading a header and all that is done with it
};

/// The location number the error report shows for a stage.
constexpr int16_t location_of(Stage stage) {
  switch (stage) {
    case Stage::kStartUp: return 0;
    case Stage::kSetUp:
    case Stage::kScan: return 2;
    case Stage::kMessage: return 1090;
  }
  return 0;
}

/// Whether the report begins with the bell: the bell character is set up with the header lines.
constexpr bool rings_bell(Stage stage) { return stage == Stage::kScan || stage == Stage::kMessage; }

/// Where in an outbound a failure arose: the outbound's folder and the path of the file (or
/// folder) of the call that failed, for the diagnostic that follows the report.
struct OutboundFile {
  std::string outbound;
  std::string path;
};

/// The file of a JAM base (its .jhr or .jdx, as the run names it) a failure arose in, for the
/// diagnostic that follows the report.
struct BaseFile {
  std::string path;
};

/// Thrown by the run when a step meets a failure that ends it; caught once, in the run's entry.
struct Failure {
  int16_t number;
  Stage stage;
  std::optional<OutboundFile> in_outbound = std::nullopt;  // none for the netmail folder, a base
  std::optional<BaseFile> in_base = std::nullopt;          // a file of a JAM base
};

}  // namespace novra
