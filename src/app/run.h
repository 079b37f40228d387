// The one entry of the program: a whole run on the platform it is given.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

// Exit statuses beside the DOS exit code (the number of messages modified). The names and
// numbers are those of <sysexits.h> where one fits.
inline constexpr int kStatusDone = 0;           // --exit-status: the run completed
inline constexpr int kStatusPassedOver = 1;     // --exit-status: ... and passed messages over
inline constexpr int kStatusUsage = 64;         // an option error; --exit-status: any command line error
inline constexpr int kStatusSoftware = 70;      // a fault of the program itself (out of memory)
inline constexpr int kStatusCannotLock = 73;    // a lock cannot be taken at all: the --lock
                                                // file, the netmail folder's, a JAM base's
inline constexpr int kStatusIoError = 74;       // --exit-status: the run ended with the error
                                                // report, standard output lost bytes, or a
                                                // JAM base's ModCounter was not written
inline constexpr int kStatusLockBusy = 75;      // a lock was not had in time: --lock, the
                                                // netmail folder's, a JAM base's
inline constexpr int kStatusConfig = 78;        // --config FILE unusable; --exit-status: any
                                                // configuration or folder error

/// Runs NOVRA once with the program's arguments (without the program name) and returns the
/// process exit status. Without options it is the DOS exit code: the number of messages
/// modified, at most 255, or 0 when the run ended at a switch conflict or with the error report.
/// Nothing below this ends the process.
int run_novra(const Platform& platform, const std::vector<std::string>& args);

}  // namespace novra
