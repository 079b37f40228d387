// Where the run's texts go, and how: as the DOS program wrote them by default; for a log
// (--plain) with LF line ends and no bells, backspaces or progress; or only the report lines,
// errors and the summary (--quiet). Diagnostics go to standard error.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace novra {

/// What a text is to the operator.
enum class Say : uint8_t {
  kHeader,    // the title lines and the "Scanning" line
  kProgress,  // the "Reading" text and its erase line
  kInfo,      // skip lines, notices, "** No Files **", "End of Scan "
  kReport,    // the line of a changed message
  kError,     // an error of the run or of one message
  kUsage,     // the usage screen
  kSummary,   // the run summary
};

class Output {
 public:
  Output(Console& console, Console& errors, bool plain, bool quiet)
      : console_(console), errors_(errors), plain_(plain), quiet_(quiet) {}

  /// A text and its line end, as one write.
  void line(Say say, std::string_view text);
  /// A text without a line end.
  void text(Say say, std::string_view text);
  /// A line through the ordinary line output of standard output ("Command line error").
  void plain_line(Say say, std::string_view text);
  /// "novra: " and the text on standard error.
  void diagnostic(std::string_view text);

  bool plain() const { return plain_; }

 private:
  bool shows(Say say) const;
  std::string for_log(std::string_view text) const;

  Console& console_;
  Console& errors_;
  bool plain_;
  bool quiet_;
};

}  // namespace novra
