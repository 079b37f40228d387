// What must hold after every run, whatever the command line, the folder and the faults: the
// rules that keep a message file whole, checked from the outside of a run (the console as it was
// written, the exit code, every file before and after, every open and write the run made).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace novra {

/// Everything a run left behind.
struct RunRecord {
  std::map<std::string, std::string> before;  // every file, by path
  std::map<std::string, std::string> after;
  std::set<std::string> read_only;            // files whose owner write bit is clear
  /// The folder the run must scan ("" the current one), when the case knows it; nullopt when the
  /// configuration leaves it open or names no folder.
  std::optional<std::string> scanned_folder;
  std::vector<std::string> chunks;  // each console write (a whole line, unless writes are cut)
  std::string errors;                // standard error
  int exit_code = 0;
  std::vector<OpenRecord> opens;
  std::vector<MemoryFileSystem::Write> writes;
  int open_handles = 0;
  int open_folders = 0;
  /// No fault was injected: every write moved all its bytes at once.
  bool clean = true;
  /// The console shows the progress text of every file read: not so under --quiet or --plain,
  /// nor under --no-pause, where the clock of these runs stands still and a terminal is shown
  /// one progress text a tick.
  bool progress_shown = true;
  /// The command line asks for file attach messages only (/F), which --quiet does not say.
  bool attach_only = false;
  /// What ends the console's lines: LF alone under --plain.
  std::string line_end = "\r\n";
};

/// Runs NOVRA on `files` through a logging wrapper, with an instant clock. `faults`, when given,
/// plans faults on the wrapper before the run (the record is then not clean); `console_at_most`
/// cuts the console's writes to at most that many bytes and interrupts every other one.
RunRecord record_run(MemoryFileSystem& files, const std::vector<std::string>& args,
                     std::set<std::string> read_only, std::optional<std::string> scanned_folder,
                     const std::function<void(FaultyFileSystem&)>& faults = {},
                     std::size_t console_at_most = 0);

/// The first broken rule, empty when all hold:
/// - every file keeps its length and every byte but offsets 186 and 187; no file comes or goes;
/// - a file changes only when it was written, and a write is followed by its report line;
/// - each report line's new attribute word is the old one with exactly that action applied, and
///   the old one had neither Recd nor Sent (nor lacked FileAttached under "/F");
/// - the run ends with the summary, "Switch conflict" or the error report; the report lines
///   number as many as "Messages modified -" says, and the exit code is that count capped at
///   255, or 0 without a summary;
/// - only found *.MSG files of the scanned folder, owner-writable, with their progress text
///   shown (where the console shows each), are ever opened for writing;
/// - no file or folder handle is left open.
std::string check_invariants(const RunRecord& record);

/// The rules above that a folder's messages keep, without how the run ends: for a run that
/// changes another store too, given a record of the folder's files, opens and writes alone
/// (the console whole: only the folder's report lines and progress texts are read from it).
std::string check_folder_changes(const RunRecord& record);

/// The exit code, the console bytes and every file: what two runs of one case must share when
/// only interruptions and partial transfers tell them apart.
std::string compare_outcomes(const RunRecord& expected, const RunRecord& actual);

/// A path as the in-memory file system keys it: no "." or empty parts.
std::string normal_path(const std::string& path);

}  // namespace novra
