// The one scan of every store: its start, the store found empty or unusable, the conflict check
// at the first unit read, the walk, its end and the totals. A store supplies only how its units
// (the messages of a folder or a JAM base, the nodes of an outbound) are found, read, decided
// and written; what a unit's turn says and counts is the ScanReport's.
#pragma once

#include "app/scan_report.h"

namespace novra {

/// A store the scan walks, unit by unit.
class Store {
 public:
  virtual ~Store() = default;

  /// How the opening of a store went: the store is open, cannot be used (the store has said
  /// why: the scan finds no unit in it), or its lock was not had in time (the store has said
  /// so: nothing is written).
  enum class Opening { kOpened, kUnusable, kLockBusy };
  /// How the writes a store keeps for the end of its walk went: made (or none kept), its lock
  /// not had in time or not to be had at all (the store has said so: nothing is written), or
  /// the store found replaced once its lock was had (nothing is written: it is walked afresh).
  enum class Writes { kDone, kLockBusy, kLockFailed, kReplaced };

  virtual Opening open() = 0;
  /// Finds the next unit; false when the walk is over.
  virtual bool find() = 0;
  /// Reads the unit found and shows its progress; false when it is passed over (with its line,
  /// if any).
  virtual bool read() = 0;
  /// Decides the unit read, and looks at it again and writes it, or keeps it for `write_kept`.
  virtual void decide() = 0;
  /// The changes kept for the end of the walk, looked at again and written.
  virtual Writes write_kept() { return Writes::kDone; }
  /// After kReplaced: whether the store is opened and walked again (else it has said why not).
  virtual bool open_again() { return false; }
  /// Whether the store's files turned out missing or broken at the end (a JAM base's header
  /// broken when read again).
  virtual bool files_missing() const { return false; }
  /// Whether a write that tells other programs of the changes failed.
  virtual bool write_failed() const { return false; }
};

/// Walks the store and reports it. A failing device throws the failure that ends the run.
ScanResult scan(Store& store, ScanReport& report);

}  // namespace novra
