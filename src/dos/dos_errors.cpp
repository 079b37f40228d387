// The one table from platform errors to their DOS meanings.
#include "dos/dos_errors.h"

#include <array>

namespace novra {
namespace {

struct DosMeaning {
  SysErr err;
  int16_t text_file;       // the BASIC run-time error of a text file's OPEN or INPUT
  int16_t critical_read;   // critical error in a search, open or read; 0 none
  int16_t critical_write;  // critical error in a write; 0 none
};

// kInterrupted never reaches the table: an interrupted call is made again. A lock violation
// (kLocked) was a critical error from DOS 3 on; here the file is passed over with a diagnostic
// instead, so that one locked message cannot end the whole run.
constexpr std::array<DosMeaning, 18> kTable{{
    {SysErr::kNone, 0, 0, 0},
    {SysErr::kNoEntry, kFileNotFound, 0, 0},
    {SysErr::kNotFolder, kPathAccessError, 0, 0},
    {SysErr::kNameTooLong, kPathAccessError, 0, 0},
    {SysErr::kLinkLoop, kPathAccessError, 0, 0},
    {SysErr::kTooManyOpen, kPathAccessError, 0, 0},
    {SysErr::kAccessDenied, kPermissionDenied, 0, 0},
    {SysErr::kIsFolder, kPathAccessError, 0, 0},
    {SysErr::kReadOnlyFs, kPathAccessError, 0, kPermissionDenied},
    {SysErr::kIo, kDeviceIoError, kDeviceIoError, kWriteFault},
    {SysErr::kNoSpace, kPathAccessError, 0, 0},
    {SysErr::kTooLarge, kPathAccessError, 0, 0},
    {SysErr::kInterrupted, kPathAccessError, 0, 0},
    {SysErr::kBadHandle, kPathAccessError, 0, 0},
    {SysErr::kLocked, kPermissionDenied, 0, 0},
    {SysErr::kNoDevice, kPathAccessError, 0, 0},
    {SysErr::kExists, kPathAccessError, 0, 0},
    {SysErr::kOther, kPathAccessError, 0, 0},
}};

const DosMeaning& meaning(SysErr err) {
  for (const DosMeaning& m : kTable) {
    if (m.err == err) return m;
  }
  return kTable.back();
}

}  // namespace

std::optional<int16_t> critical_error(SysErr err, DosCall call) {
  const DosMeaning& m = meaning(err);
  const int16_t number = call == DosCall::kWrite ? m.critical_write : m.critical_read;
  if (number == 0) return std::nullopt;
  return number;
}

void throw_if_critical(SysErr err, DosCall call, Stage stage) {
  if (const std::optional<int16_t> number = critical_error(err, call)) throw Failure{*number, stage};
}

void throw_if_critical(SysErr err, DosCall call, Stage stage, const OutboundFile& file) {
  if (const std::optional<int16_t> number = critical_error(err, call)) {
    throw Failure{*number, stage, file};
  }
}

void throw_if_critical(SysErr err, DosCall call, Stage stage, const BaseFile& file) {
  if (const std::optional<int16_t> number = critical_error(err, call)) {
    throw Failure{*number, stage, std::nullopt, file};
  }
}

int16_t text_file_error(SysErr err) { return meaning(err).text_file; }

}  // namespace novra
