// Console output as DOS gave it: every text goes out whole, in the bytes it holds, but for the
// one rule of DOS direct console output; CR LF ends a line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace novra {

/// How DOS wrote a text to the console.
enum class ConsoleRule : uint8_t {
  kDirect,      // direct console output: 0xFF (which asks that service for input) goes out as a blank
  kLineOutput,  // the ordinary line output of standard output ("Command line error"): as it is
};

/// Applies the rule to the bytes of `bytes` from `from` on, in place.
void apply_rule(std::string& bytes, std::size_t from, ConsoleRule rule);

/// How a console write ended: every byte went out; a write took none of them (as a full disk
/// does); a write failed with `err`; or, cut short by a signal, it was given up.
struct ConsoleWrite {
  enum class Outcome : uint8_t { kWritten, kTookNothing, kFailed, kGivenUp };
  Outcome outcome = Outcome::kWritten;
  SysErr err = SysErr::kNone;  // for kFailed
};

/// Writes the bytes as they are, finishing a partial or interrupted write. A console that cannot
/// be written to does not stop the run, as on DOS: how the write ended is given back. After a
/// write cut short by a signal, `give_up` (if any) is asked whether to stop there.
ConsoleWrite write_bytes(Console& console, std::string_view bytes,
                   const std::function<bool()>& give_up = {});

/// A diagnostic for standard error: "novra: ", the text and a line feed, as Unix tools write.
void print_diagnostic(Console& errors, std::string_view text,
                      const std::function<bool()>& give_up = {});

}  // namespace novra
