// The scan: one turn per file found, a pause of 5 ticks after each.
#include "app/scan.h"

#include <optional>
#include <string>

#include "app/texts.h"
#include "base/failure.h"
#include "dos/dos_errors.h"
#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "dos/timing.h"
#include "netmail/address.h"
#include "netmail/attribute_change.h"
#include "netmail/header.h"
#include "netmail/number_rule.h"

namespace novra {
namespace {

constexpr uint32_t kTicksAfterEachFile = 5;
// How often a message that changes under NOVRA is read again before it is given up.
constexpr int kLooksAtAChangingMessage = 3;

// The netmail folder named is not there, or is no folder.
bool is_missing_folder(SysErr folder_error) {
  return folder_error == SysErr::kNoEntry || folder_error == SysErr::kNotFolder;
}

// Signals held for as long as the object lives.
class HeldSignals {
 public:
  explicit HeldSignals(Signals& signals) : signals_(signals) { signals_.hold(); }
  ~HeldSignals() { signals_.release(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  Signals& signals_;
};

// How one file's turn ends.
enum class Turn { kNext, kSwitchConflict };

class Scan {
 public:
  Scan(const Platform& platform, Output& out, const Selection& selection,
       const ScanSettings& settings)
      : out_(out),
        clock_(platform.clock),
        files_(platform.files),
        signals_(platform.signals),
        selection_(selection),
        settings_(settings),
        notice_due_(selection.attach_only) {}

  ScanResult run(std::string_view folder) {
    FolderSearch search(files_, std::string(folder) + "*.MSG");
    std::optional<FoundEntry> entry = next_entry(search);
    const SysErr folder_error = search.folder_error();
    if (is_missing_folder(folder_error)) {
      out_.diagnostic(texts::no_folder(folder, folder_error == SysErr::kNoEntry));
    }
    if (!entry) {
      out_.line(Say::kInfo, "");
      out_.line(Say::kInfo, std::string(1, texts::kBell) + std::string(texts::kNoFiles));
      out_.line(Say::kInfo, "");
      return finished(ScanResult::End::kCompleted, folder_error);
    }
    while (entry) {
      if (take_turn(search, *entry) == Turn::kSwitchConflict) {
        return finished(ScanResult::End::kSwitchConflict, folder_error);
      }
      if (settings_.pauses) {
        out_.flush();
        delay_ticks(clock_, kTicksAfterEachFile);
      }
      entry = next_entry(search);
    }
    out_.line(Say::kProgress, texts::progress_erase());
    out_.line(Say::kInfo, texts::kEndOfScan);
    return finished(ScanResult::End::kCompleted, folder_error);
  }

 private:
  static std::optional<FoundEntry> next_entry(FolderSearch& search) {
    Result<std::optional<FoundEntry>> step = search.next();
    throw_if_critical(step.err(), DosCall::kSearch, Stage::kScan);
    return std::move(*step);
  }

  ScanResult finished(ScanResult::End end, SysErr folder_error) {
    if (totals_.skipped > 0) out_.diagnostic(texts::skipped_count(totals_.skipped));
    return {end, totals_, is_missing_folder(folder_error)};
  }

  // A message passed over, with its line; a failed write is an error, the rest are notes.
  void print_skip(std::string_view number, std::string_view reason) {
    ++totals_.skipped;
    const Say say = reason == texts::kWriteFailed ? Say::kError : Say::kInfo;
    out_.line(say, "");
    out_.line(say, texts::skipping(number, reason));
  }

  void print_progress(std::string_view number) { out_.progress(number); }

  // The file's number decides whether it is opened at all, and what was opened whether it is
  // read.
  Turn take_turn(const FolderSearch& search, const FoundEntry& entry) {
    // The name found always has a dot; its number is what stands before it.
    const std::string_view number = std::string_view(entry.name).substr(0, entry.name.find('.'));
    const MessageNumber value = message_number_value(number);
    // A type mark the number does not fit passes the file over without a word.
    if (value.failure == kTypeMismatch) return Turn::kNext;
    if (value.failure != 0) throw Failure{value.failure, Stage::kScan};
    const bool numbered = value.value > 0;

    // A file without a number is only looked at, for its read-only bit; in a dry run every one.
    MessageOpen opened = MessageFile::open(files_, search.folder(), search.folder_path(),
                                           entry.real_name, numbered && !settings_.dry_run);
    using Outcome = MessageOpen::Outcome;
    switch (opened.outcome) {
      case Outcome::kOpened:
        break;
      case Outcome::kReadOnly:
        print_skip(number, texts::kReadOnly);
        return Turn::kNext;
      case Outcome::kFolder:
        return Turn::kNext;  // DOS finds no folders
      case Outcome::kSymbolicLink:
      case Outcome::kNotRegular:
        if (numbered) {
          print_skip(number, opened.outcome == Outcome::kSymbolicLink ? texts::kSymbolicLink
                                                                      : texts::kNotRegular);
        }
        return Turn::kNext;
      case Outcome::kNotWritable:
      case Outcome::kFailed:
        // Passed over, as DOS passes over a file it cannot open, unless the device failed; one
        // that may not be written is worth a word to the operator.
        if (numbered) print_progress(number);
        throw_if_critical(opened.err, DosCall::kOpen, Stage::kScan);
        if (!numbered) return Turn::kNext;
        if (opened.outcome == Outcome::kNotWritable) {
          ++totals_.skipped;
          out_.diagnostic(texts::not_writable(search.folder_path() + entry.real_name, opened.err));
        }
        return Turn::kNext;
    }
    if (!numbered) return Turn::kNext;
    print_progress(number);
    return examine(*opened.file, number);
  }

  // The first bytes of the message; none, with its line, when they hold no whole header:
  // writing over a file shorter than its header would lengthen it.
  std::optional<std::string> read_header(MessageFile& file, std::string_view number) {
    std::string bytes = std::move(spare_);
    const Result<std::size_t> read = file.read_start(kMessageReadSize, bytes);
    throw_if_critical(read.err(), DosCall::kRead, Stage::kMessage);
    if (!read.ok() || *read < kHeaderSize) {
      print_skip(number, texts::kHeaderIncomplete);
      return std::nullopt;
    }
    return bytes;
  }

  // The message's header decides; the file closes itself when the turn ends.
  Turn examine(MessageFile& file, std::string_view number) {
    std::optional<std::string> read = read_header(file, number);
    if (!read) return Turn::kNext;

    // The first message examined announces file-attach-only work, and meets a conflict.
    if (notice_due_) {
      out_.line(Say::kInfo, "");
      out_.line(Say::kInfo, texts::kAttachNotice);
      out_.line(Say::kInfo, "");
    }
    notice_due_ = false;
    if (selection_.conflicting) {
      out_.line(Say::kError, texts::kSwitchConflict);
      return Turn::kSwitchConflict;
    }
    const Turn turn = decide(file, number, *read);
    spare_ = std::move(*read);
    return turn;
  }

  // Tossers and editors rewrite headers without locks: right before the write the first bytes
  // are read again, and a message that changed is decided afresh on what it holds now.
  Turn decide(MessageFile& file, std::string_view number, std::string& decided) {
    for (int look = 1;; ++look) {
      const std::optional<Destination> to = destination_of(decided);
      if (!to) {
        print_skip(number, texts::kBadPointLine);
        return Turn::kNext;
      }
      const AddressMatch match = match_addresses(selection_.addresses, *to, settings_.own_zone);
      if (match.zone_unknown && !zone_unknown_said_) {
        zone_unknown_said_ = true;
        out_.diagnostic(texts::zone_unknown(number));
      }
      if (!match.selected) return Turn::kNext;
      const std::optional<std::string> attribute =
          change_attributes(decided, selection_.action, selection_.attach_only);
      if (!attribute) return Turn::kNext;
      const std::string address =
          (match.zone.empty() ? "" : match.zone + ":") + address_text(*to);
      if (settings_.dry_run) {
        ++totals_.modified;
        out_.line(Say::kReport, texts::changed(selection_.action, number, texts::shown(address)) +
                                    std::string(texts::kDryRun));
        return Turn::kNext;
      }

      std::optional<std::string> now = read_header(file, number);
      if (!now) return Turn::kNext;
      if (*now == decided) return write(file, number, *attribute, address);
      if (look == kLooksAtAChangingMessage) {
        print_skip(number, texts::kKeptChanging);
        return Turn::kNext;
      }
      decided = std::move(*now);
    }
  }

  // Only the two bytes of the attribute word are written, and the change is counted and
  // reported once the file has taken them. Signals that end the run wait until its line is out.
  Turn write(MessageFile& file, std::string_view number, std::string_view attribute,
             std::string_view address) {
    const HeldSignals held(signals_);
    const Result<std::size_t> written = file.write_at(kAttrOffset, attribute);
    throw_if_critical(written.err(), DosCall::kWrite, Stage::kMessage);
    if (!written.ok() || *written != attribute.size()) {
      print_skip(number, texts::kWriteFailed);
      return Turn::kNext;
    }
    // A message renamed over meanwhile is another file now: what was written is no change.
    if (!file.still_named()) {
      print_skip(number, texts::kReplaced);
      return Turn::kNext;
    }
    // A close can be the first to tell that the bytes did not reach the disk.
    const SysErr closed = file.close();
    throw_if_critical(closed, DosCall::kWrite, Stage::kMessage);
    if (closed != SysErr::kNone) {
      print_skip(number, texts::kWriteFailed);
      return Turn::kNext;
    }
    ++totals_.modified;
    out_.line(Say::kReport, texts::changed(selection_.action, number, texts::shown(address)));
    return Turn::kNext;
  }

  Output& out_;
  Clock& clock_;
  FileSystem& files_;
  Signals& signals_;
  const Selection& selection_;
  const ScanSettings& settings_;
  bool notice_due_;  // "/F" was given and no message has been examined yet
  bool zone_unknown_said_ = false;
  Totals totals_;
  std::string spare_;  // the buffer of a read no longer needed, for the next read
};

}  // namespace

ScanResult scan_folder(const Platform& platform, Output& out, std::string_view folder,
                       const Selection& selection, const ScanSettings& settings) {
  return Scan(platform, out, selection, settings).run(folder);
}

}  // namespace novra
