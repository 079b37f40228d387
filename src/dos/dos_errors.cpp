// The one table from platform errors to their DOS meanings.
#include "dos/dos_errors.h"

#include <array>

namespace novra {
namespace {

struct DosMeaning {
  SysErr err;
  int16_t status;         // the DOS error code of an ordinary error
  int16_t runtime;        // the BASIC run-time error of a text file's OPEN or INPUT
  int16_t critical_read;  // critical error in a search, open or read; 0 none
  int16_t critical_write; // critical error in a write; 0 none
  bool short_write;       // a write that stops here has only written fewer bytes
};

// kInterrupted never reaches the table: an interrupted call is made again.
constexpr std::array<DosMeaning, 16> kTable{{
    {SysErr::kNone, 0, 0, 0, 0, false},
    {SysErr::kNoEntry, 2, 53, 0, 0, false},
    {SysErr::kNotFolder, 3, 75, 0, 0, false},
    {SysErr::kNameTooLong, 3, 75, 0, 0, false},
    {SysErr::kLinkLoop, 3, 75, 0, 0, false},
    {SysErr::kTooManyOpen, 4, 75, 0, 0, false},
    {SysErr::kAccessDenied, 5, 70, 0, 0, false},
    {SysErr::kIsFolder, 5, 75, 0, 0, false},
    {SysErr::kReadOnlyFs, 5, 75, 0, 70, false},
    {SysErr::kIo, 5, 57, 57, 25, false},
    {SysErr::kNoSpace, 5, 75, 0, 0, true},
    {SysErr::kTooLarge, 5, 75, 0, 0, true},
    {SysErr::kInterrupted, 5, 75, 0, 0, false},
    {SysErr::kBadHandle, 6, 75, 0, 0, false},
    // A lock violation (33). DOS 3 made it a critical error; here the file is passed over with a
    // diagnostic instead, so that one locked message cannot end the whole run.
    {SysErr::kLocked, 33, 70, 0, 0, false},
    {SysErr::kOther, 5, 75, 0, 0, false},
}};

const DosMeaning& meaning(SysErr err) {
  for (const DosMeaning& m : kTable) {
    if (m.err == err) return m;
  }
  return kTable.back();
}

}  // namespace

int16_t dos_status(SysErr err) { return meaning(err).status; }

int16_t critical_error(SysErr err, DosCall call) {
  return call == DosCall::kWrite ? meaning(err).critical_write : meaning(err).critical_read;
}

bool is_short_write(SysErr err) { return meaning(err).short_write; }

int16_t runtime_error(SysErr err) { return meaning(err).runtime; }

}  // namespace novra
