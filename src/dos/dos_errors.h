// What a platform error is in DOS terms, in one table: the critical error DOS raises when the
// device itself failed (the call is abandoned and the run ends with the error report), and the
// run-time error that a BASIC OPEN or INPUT of a text file gives.
#pragma once

#include <cstdint>
#include <optional>

#include "base/failure.h"
#include "platform/result.h"
#include "platform/shared_file.h"

namespace novra {

/// The DOS services whose errors the table tells apart.
enum class DosCall : uint8_t { kSearch, kOpen, kRead, kWrite };

/// The DOS service a call on a shared file stands for: its open, a read (the status of the open
/// file too, as DOS learnt a file's size by reading it), or the search that finds a name.
constexpr DosCall dos_call_of(SharedRefusal::Call call) {
  switch (call) {
    case SharedRefusal::Call::kOpen: return DosCall::kOpen;
    case SharedRefusal::Call::kStatus:
    case SharedRefusal::Call::kRead: return DosCall::kRead;
    case SharedRefusal::Call::kEntry: return DosCall::kSearch;
  }
  return DosCall::kOpen;
}

/// The number of the critical error that a platform error is in a call, or none when it comes
/// back as an ordinary status: 57 for a failing device in a search, an open or a read, 25 (write
/// fault) for one in a write, 70 for a write to a write-protected medium.
std::optional<int16_t> critical_error(SysErr err, DosCall call);

/// Ends the run, as DOS's critical error handler did: throws the Failure of the critical error
/// the platform error is in the call, at the stage of the run it came in. An ordinary error
/// returns.
void throw_if_critical(SysErr err, DosCall call, Stage stage);
/// The same for a call on a file of an outbound, which the failure names.
void throw_if_critical(SysErr err, DosCall call, Stage stage, const OutboundFile& file);
/// The same for a call on a file of a JAM base, which the failure names.
void throw_if_critical(SysErr err, DosCall call, Stage stage, const BaseFile& file);

/// The run-time error of opening or reading a text file: 53 not found, 70 access denied, 57 a
/// failing device, 75 anything else.
int16_t text_file_error(SysErr err);

}  // namespace novra
