// The one scan of every store.
#include "app/scan.h"

namespace novra {

ScanResult scan(Store& store, ScanReport& report) {
  for (;;) {
    switch (store.open()) {
      case Store::Opening::kOpened: break;
      case Store::Opening::kUnusable:
        report.no_files();
        return report.finish(ScanResult::End::kCompleted, true);
      case Store::Opening::kLockBusy: return report.finish(ScanResult::End::kLockBusy, false);
    }
    if (!store.find()) {
      report.no_files();
      return report.finish(ScanResult::End::kCompleted, store.files_missing());
    }
    // The switches are judged at the first unit read, as the DOS program judged them at its
    // first message: a scan with no unit to read never says they conflict.
    bool first = true;
    do {
      if (!store.read()) continue;
      if (first && !report.examine_first()) {
        return report.finish(ScanResult::End::kSwitchConflict, store.files_missing());
      }
      first = false;
      store.decide();
    } while (store.find());
    switch (store.write_kept()) {
      case Store::Writes::kDone: break;
      case Store::Writes::kLockBusy:
        report.abandon();
        return report.finish(ScanResult::End::kLockBusy, false);
      case Store::Writes::kLockFailed:
        report.abandon();
        return report.finish(ScanResult::End::kLockFailed, false);
      case Store::Writes::kReplaced:
        report.abandon();
        if (!store.open_again()) return report.finish(ScanResult::End::kLockBusy, false);
        report.start_again();
        continue;
    }
    report.end_of_scan();
    ScanResult result = report.finish(ScanResult::End::kCompleted, store.files_missing());
    result.write_error = store.write_failed();
    return result;
  }
}

}  // namespace novra
