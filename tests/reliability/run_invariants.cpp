// The run invariants.
#include "reliability/run_invariants.h"

#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "dos/dos_names.h"
#include "netmail/header.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

// Runs the program on an in-memory file system and judges from the outside what the run left
// behind. record_run takes snapshots before and after and gathers the console writes, opens and
// writes into one RunRecord. check_invariants then tests handles, standard error and the ending
// before it hands over to check_folder_changes, which also works alone. Report lines are parsed
// back into actions, so that each console line can be held against the write and the attribute
// word it speaks of. Each check returns the first broken rule as text and an empty string when its
// rules hold.
constexpr uint16_t kCrash = 0x0002;
constexpr uint16_t kHold = 0x0200;
constexpr uint16_t kRecdSent = 0x000C;
constexpr uint16_t kFileAttached = 0x0010;
const std::string kBackspaces(15, '\b');

// One kind of report line and its effect on the attribute word. The message number follows the
// prefix directly; no row sets a bit that it also clears.
struct Action {
  std::string_view prefix;
  uint16_t set;
  uint16_t clear;
};

// Longer prefixes first: "Hold & Crash bits" before "Hold bit".
constexpr Action kActions[] = {
    {"Hold & Crash bits stripped from #", 0, kCrash | kHold},
    {"Crash bit stripped from #", 0, kCrash},
    {"Hold bit stripped from #", 0, kHold},
    {" HOLDing #", kHold, kCrash},
    {"CRASHing #", kCrash, kHold},
};

// One parsed report line. The action points into kActions, which lives as long as the program, so
// reports may be copied freely.
struct Report {
  const Action* action;
  std::string number;
};

// Upper-cases the leaf and cuts it at its first dot, so "12.msg" gives "12"; a leaf without a dot
// is returned whole. Report lines and progress texts are matched to paths by this text, not by a
// numeric value.
std::string number_of(const std::string& path) {
  const std::string leaf = upper_ascii(leaf_of(path));
  return leaf.substr(0, leaf.find('.'));
}

bool is_found_msg_name(const std::string& leaf) {
  if (leaf.empty() || leaf[0] == '.' || !is_dos_short_name(leaf)) return false;
  return matches_wildcard(wildcard_form("*.MSG"), upper_ascii(leaf));
}

// A file shorter than a header has no attribute word to read and counts as 0.
uint16_t attr_word(const std::string& bytes) {
  return bytes.size() < kHeaderSize ? 0 : attribute_of(bytes);
}

std::string show(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    // The unsigned value keeps bytes from 128 up out of the printable range and makes both nibbles
    // valid indexes where char is signed; a carriage return becomes \x0d.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      shown += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[u >> 4];
      shown += kHex[u & 15];
    }
  }
  return shown;
}

// "", then the text, then "": the error report; BEEP is empty before the header lines.
bool is_error_report(const std::vector<std::string>& c) {
  const std::size_t n = c.size();
  if (n < 4 || c[n - 4] != "\r\n" || c[n - 1] != "\r\n") return false;
  const std::string& text = c[n - 3];
  // A leading BEL in the text chunk is skipped, so the report is recognised with or without the
  // beep.
  const std::string_view body = !text.empty() && text[0] == '\a' ? std::string_view(text).substr(1)
                                                                 : std::string_view(text);
  return body.starts_with(" Unexpected Error ") && c[n - 2].starts_with(" at ") &&
         c[n - 2].ends_with("\r\n");
}

// The count of a summary at the end of the chunks, or -1 when they end otherwise.
long summary_count(const std::vector<std::string>& c) {
  const std::size_t n = c.size();
  if (n < 3 || c[n - 3] != "\r\n") return -1;
  const std::string_view count = c[n - 2];
  const std::string_view elapsed = c[n - 1];
  if (!count.starts_with("Messages modified - ") || !count.ends_with("\r\n")) return -1;
  if (!elapsed.starts_with("Elapsed Time      - ") || elapsed.size() != 30) return -1;
  // The prefix takes 20 characters and the line end 2, so "Messages modified - 12\r\n" has 24 and
  // leaves 2 digits. Both were checked above, so the subtraction cannot wrap.
  const std::string_view digits = count.substr(20, count.size() - 22);
  // Nine digits at most keep the value within a 32-bit long.
  if (digits.empty() || digits.size() > 9) return -1;
  long value = 0;
  for (const char d : digits) {
    if (d < '0' || d > '9') return -1;
    value = value * 10 + (d - '0');
  }
  return value;
}

// Collects the report lines in console order, which check_writes relies on to pair them with the
// writes. Each chunk is taken as one whole line; one without the expected line end is passed over.
std::vector<Report> reports_of(const std::vector<std::string>& chunks,
                               std::string_view line_end) {
  std::vector<Report> reports;
  for (const std::string& chunk : chunks) {
    if (!chunk.ends_with(line_end)) continue;
    for (const Action& a : kActions) {
      if (!chunk.starts_with(a.prefix)) continue;
      const std::size_t start = a.prefix.size();
      // The number runs to the next blank. Without a blank the count stays huge and substr takes
      // the rest of the chunk.
      reports.push_back({&a, chunk.substr(start, chunk.find(' ', start) - start)});
      break;
    }
  }
  return reports;
}

std::string check_ending(const RunRecord& r, std::size_t report_count) {
  // A first argument that begins with "--" is an option: an unknown one ends the run before
  // anything is read, with one line on standard error.
  if (r.chunks.empty() && r.errors.starts_with("novra: unknown option ")) {
    if (r.exit_code != 64) return "exit code " + std::to_string(r.exit_code) + " for an unknown option";
    // The first line feed must be the last byte, which proves there is exactly one line.
    if (r.errors.find('\n') + 1 != r.errors.size()) return "more than one line for an unknown option";
    return "";
  }
  const long count = summary_count(r.chunks);
  if (count >= 0) {
    if (static_cast<std::size_t>(count) != report_count) {
      return "the summary counts " + std::to_string(count) + " messages but " +
             std::to_string(report_count) + " report lines were printed";
    }
    // The exit code stops at 255: 12 changes give 12, 300 changes give 255.
    const int code = count > 255 ? 255 : static_cast<int>(count);
    if (r.exit_code != code) {
      return "exit code " + std::to_string(r.exit_code) + " after a summary of " +
             std::to_string(count);
    }
    return "";
  }
  const bool conflict = !r.chunks.empty() && r.chunks.back() == "Switch conflict\r\n";
  if (!conflict && !is_error_report(r.chunks)) {
    return "the run ended without a summary, \"Switch conflict\" or an error report";
  }
  // Only a switch conflict rules out earlier changes; an error report may follow messages already
  // changed, and the exit code is 0 in both cases.
  if (conflict && report_count != 0) return "\"Switch conflict\" after a changed message";
  if (r.exit_code != 0) return "exit code " + std::to_string(r.exit_code) + " without a summary";
  return "";
}

// Judges every open that was not for reading. The name, existence and folder rules hold even for
// an open that failed; the rules after the error test apply only to opens that succeeded.
std::string check_opens(const RunRecord& r, const std::set<std::string>& progress) {
  for (const OpenRecord& open : r.opens) {
    if (open.mode == OpenMode::kRead) continue;
    const std::string path = normal_path(open.path);
    const std::string why = path + " was opened for writing";
    if (!is_found_msg_name(leaf_of(path))) return why + ", but it is no *.MSG name";
    if (r.before.count(path) == 0) return why + ", but it is no file";
    // Without a known scanned folder this rule is skipped.
    if (r.scanned_folder && parent_of(path) != *r.scanned_folder) {
      return why + ", outside the scanned folder \"" + *r.scanned_folder + "\"";
    }
    // What a file is, the read-only bit included, is judged on what an open gave: an open for
    // writing that the file system refuses (as it refuses a read-only file) opened nothing.
    if (open.err != SysErr::kNone) continue;
    if (r.read_only.count(path) != 0) return why + ", but its owner write bit is clear";
    if (r.progress_shown && progress.count(number_of(path)) == 0) {
      return why + " without its progress text";
    }
  }
  return "";
}

std::string check_writes(const RunRecord& r, const std::vector<Report>& reports,
                         bool attach_only) {
  std::set<std::string> written;
  // Paths are brought to the form that keys the before and after maps, or the lookups below would
  // miss.
  for (const auto& w : r.writes) written.insert(normal_path(w.path));
  for (const auto& [path, bytes] : r.after) {
    const auto old = r.before.find(path);
    if (old != r.before.end() && old->second != bytes && written.count(path) == 0) {
      return path + " changed without being written";
    }
  }
  if (!r.clean) {
    // Faults may cut writes short; every report line still names a written file.
    std::set<std::string> written_numbers;
    for (const std::string& path : written) written_numbers.insert(number_of(path));
    for (const Report& rep : reports) {
      if (written_numbers.count(rep.number) == 0) return "report line for #" + rep.number + " without a write";
    }
    return "";
  }
  // Equal counts let one index walk writes and reports together in the loop below.
  if (r.writes.size() != reports.size()) {
    return std::to_string(r.writes.size()) + " attribute writes but " +
           std::to_string(reports.size()) + " report lines";
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const auto& w = r.writes[i];
    const std::string path = normal_path(w.path);
    if (w.offset != static_cast<int64_t>(kAttrOffset) || w.bytes.size() != 2) {
      return path + " was written " + std::to_string(w.bytes.size()) + " bytes at offset " +
             std::to_string(w.offset);
    }
    // One write per file makes the before and after words the result of a single action; a second
    // write would hide what the first one did.
    if (!seen.insert(path).second) return path + " was written twice";
    if (number_of(path) != reports[i].number) {
      return "write " + std::to_string(i + 1) + " went to " + path + " but the report line names #" +
             reports[i].number;
    }
    const uint16_t old_attr = attr_word(r.before.at(path));
    const uint16_t new_attr = attr_word(r.after.at(path));
    const Action& a = *reports[i].action;
    // Sets first, then clears, as a 16-bit word again after integer promotion. For " HOLDing #" an
    // old 0x0102 becomes 0x0302 and then 0x0300.
    const auto want = static_cast<uint16_t>((old_attr | a.set) & ~a.clear);
    if ((old_attr & kRecdSent) != 0) return path + " was changed although Recd or Sent was set";
    if (attach_only && (old_attr & kFileAttached) == 0) {
      return path + " was changed under /F without FileAttached";
    }
    if (new_attr != want) {
      return path + ": \"" + std::string(a.prefix) + "\" turned attribute " +
             std::to_string(old_attr) + " into " + std::to_string(new_attr);
    }
  }
  return "";
}

}  // namespace

std::string normal_path(const std::string& path) { return MemoryFileSystem::normal(path); }

// The progress_shown, attach_only and line_end fields keep their defaults here, so a caller whose
// command line changes them must set them before checking the record.
RunRecord record_run(MemoryFileSystem& files, const std::vector<std::string>& args,
                     std::set<std::string> read_only, std::optional<std::string> scanned_folder,
                     const std::function<void(FaultyFileSystem&)>& faults,
                     std::size_t console_at_most) {
  RunRecord r;
  r.before = files.files();
  r.read_only = std::move(read_only);
  r.scanned_folder = std::move(scanned_folder);
  FaultyFileSystem logged(files);
  if (faults) {
    faults(logged);
    // Only planned faults make the record not clean. Cut console writes leave it clean, but they
    // split lines over chunks; compare_outcomes joins the chunks before it compares.
    r.clean = false;
  }
  FakeConsole console;
  if (console_at_most != 0) {
    console.take_at_most(console_at_most);
    console.interrupt_every_other(true);
  }
  const RunResult run = run_whole(logged, args, {.console = &console});
  r.exit_code = run.exit_code;
  r.chunks = console.chunks();
  r.errors = run.err;
  r.after = files.files();
  r.opens = logged.opens();
  r.writes = files.writes();
  // Handles are counted in the wrapper and in the file system beneath it, so a leak in either
  // layer shows.
  r.open_handles = logged.open_handles() + files.open_handles();
  r.open_folders = logged.open_folders() + files.open_folders();
  return r;
}

std::string check_invariants(const RunRecord& r) {
  if (r.open_handles != 0) return std::to_string(r.open_handles) + " file handles left open";
  if (r.open_folders != 0) return std::to_string(r.open_folders) + " folder handles left open";
  // Standard error holds whole diagnostic lines, and never one of a fault of the program.
  for (std::size_t at = 0; at < r.errors.size();) {
    const std::size_t end = r.errors.find('\n', at);
    const std::string line = r.errors.substr(at, end - at);
    if (!line.starts_with("novra: ") || line.starts_with("novra: internal error") ||
        end == std::string::npos) {
      return "standard error: " + r.errors;
    }
    at = end + 1;
  }

  const std::size_t report_count = reports_of(r.chunks, r.line_end).size();
  if (std::string broken = check_ending(r, report_count); !broken.empty()) return broken;
  return check_folder_changes(r);
}

std::string check_folder_changes(const RunRecord& r) {
  if (std::string broken = check_only_attributes_changed(r.before, r.after); !broken.empty()) {
    return broken;
  }
  std::set<std::string> progress;
  // Either the record's flag or the program's own console line turns the attach rule on.
  bool attach_only = r.attach_only;
  // The progress text: 14 blanks and the backspaces that erase the last one, then "Reading",
  // the number and backspaces again, in one console write.
  const std::string erase = std::string(14, ' ') + std::string(kBackspaces) + "Reading ";
  for (const std::string& chunk : r.chunks) {
    if (chunk.starts_with(erase) && chunk.ends_with(kBackspaces)) {
      // What lies between the lead and the closing backspaces is the number: 37 characters before
      // and 15 after, so a chunk of 54 holds 2. The lead ends in a blank, so the two parts cannot
      // overlap.
      progress.insert(chunk.substr(erase.size(), chunk.size() - erase.size() - kBackspaces.size()));
    }
    if (chunk == "Processing file attach messages only" + r.line_end) attach_only = true;
  }
  const std::vector<Report> reports = reports_of(r.chunks, r.line_end);
  if (std::string broken = check_opens(r, progress); !broken.empty()) return broken;
  return check_writes(r, reports, attach_only);
}

std::string compare_outcomes(const RunRecord& expected, const RunRecord& actual) {
  std::string out_a;
  std::string out_b;
  // Joining the chunks leaves only the bytes to compare, so the same output cut into different
  // writes counts as equal.
  for (const auto& c : expected.chunks) out_a += c;
  for (const auto& c : actual.chunks) out_b += c;
  if (out_a != out_b) return "console differs:\n  " + show(out_a) + "\n  " + show(out_b);
  if (expected.exit_code != actual.exit_code) {
    return "exit code " + std::to_string(actual.exit_code) + " instead of " +
           std::to_string(expected.exit_code);
  }
  if (expected.after != actual.after) return "the files differ after the run";
  return "";
}

}  // namespace novra
