// What a platform error is in DOS terms, in one table: the status a DOS service gives back, the
// critical error DOS raises instead when the device itself failed, and the run-time error that a
// BASIC OPEN or INPUT of a text file gives.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace novra {

/// The DOS services whose errors the table tells apart.
enum class DosCall : uint8_t { kSearch, kOpen, kRead, kWrite };

/// The DOS error code for an ordinary error: 2 file not found, 3 path not found, 4 too many open
/// files, 5 access denied, 6 invalid handle; 0 for none.
int16_t dos_status(SysErr err);

/// The number of the critical error that a platform error is in a call (the call is abandoned and
/// the run ends with the error report), or 0 when it comes back as an ordinary status: 57 for a
/// failing device in a search, an open or a read, 25 (write fault) for one in a write, 70 for a
/// write to a write-protected medium.
int16_t critical_error(SysErr err, DosCall call);

/// Whether a write that stopped with this error only wrote fewer bytes: a full disk is no error
/// for DOS.
bool is_short_write(SysErr err);

/// The run-time error of opening or reading a text file: 53 not found, 70 access denied, 57 a
/// failing device, 75 anything else.
int16_t runtime_error(SysErr err);

}  // namespace novra
