// The folder store: one turn per file found, a pause of 5 ticks after each. What a turn says and
// decides is the ScanReport's; what is found, read, looked at again and written is this file's.
#include "app/folder_scan.h"

#include <optional>
#include <string>
#include <utility>

#include "app/held_signals.h"
#include "app/lock_wait.h"
#include "app/scan.h"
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
constexpr int kReadsOfAChangingMessage = 3;


// The two reads of a message's header, the one it is decided on and the one right before its
// write; kept from one turn to the next so that a read needs no allocation.
struct HeaderReads {
  std::string decided;
  std::string again;
};

// What became of a change decided and written.
enum class Written { kDone, kChangedMeanwhile };

// How the write itself ended: a skip line, or another program's change came first.
struct WriteEnd {
  bool changed_meanwhile = false;
  std::optional<Skip> skip;
};

// The message a turn is about: its number, where it was found, and why its open for writing
// was refused (kNone when it was not).
struct Message {
  std::string_view number;
  const FolderSearch& search;
  const FoundEntry& entry;
  SysErr refused;
};

class FolderScan : public Store {
 public:
  FolderScan(const Platform& platform, Output& out, ScanReport& report,
             const NetmailFolder& folder, int lock_wait_seconds)
      : clock_(platform.clock),
        files_(platform.files),
        signals_(platform.signals),
        out_(out),
        report_(report),
        folder_(folder),
        lock_wait_seconds_(lock_wait_seconds) {}

  Opening open() override {
    search_.emplace(files_, folder_.path + "*.MSG");
    // A folder that is not there, is no folder or cannot be read has no message to find; a
    // device that failed ends the run.
    if (const SysErr folder_error = search_->folder_error(); folder_error != SysErr::kNone) {
      throw_if_critical(folder_error, DosCall::kSearch, Stage::kScan);
      out_.diagnostic(texts::no_folder(folder_.named, folder_error), LogLevel::kError);
      return Opening::kUnusable;
    }
    return lock_folder() ? Opening::kOpened : Opening::kLockBusy;
  }

  // A pause of 5 ticks after each file.
  bool find() override {
    if (entry_ && folder_.pauses) {
      out_.flush();
      delay_ticks(clock_, kTicksAfterEachFile);
    }
    entry_ = next_entry(*search_);
    return entry_.has_value();
  }

  bool read() override {
    file_.reset();
    return open_message(*entry_);
  }

  // The message's header decides; the file closes once its turn is over.
  void decide() override {
    const Message message{number_, *search_, *entry_, refused_};
    decide(*file_, message, reads_);
    file_.reset();
  }

 private:
  // Two runs on one folder never interleave (one setting Crash while the other strips it would
  // leave each message as neither asked): each holds the folder's lock for its whole scan, a
  // dry run too, so that what it reports is what a run would do then. A file system that has
  // no such lock is scanned as before; false when another run held it for all of the wait.
  bool lock_folder() {
    const int wait = lock_wait_seconds_;
    const LockWait waited = wait_for_lock(
        clock_, out_, wait,
        {texts::folder_lock_waiting(folder_.named, wait),
         texts::folder_lock_busy(folder_.named, wait), std::nullopt},
        [&] { return lock_try(files_.try_lock_folder(search_->folder())); });
    return waited.outcome != LockWait::Outcome::kBusy;
  }

  static std::optional<FoundEntry> next_entry(FolderSearch& search) {
    Result<std::optional<FoundEntry>> step = search.next();
    throw_if_critical(step.err(), DosCall::kSearch, Stage::kScan);
    return std::move(*step);
  }

  // The file's number decides whether it is opened at all, what was opened whether it is read,
  // and its first bytes whether it is decided: true when they hold a whole header.
  bool open_message(const FoundEntry& entry) {
    const FolderSearch& search = *search_;
    // The name found always has a dot; its number is what stands before it.
    const std::string_view number = std::string_view(entry.name).substr(0, entry.name.find('.'));
    const std::optional<int64_t> value = message_number_value(number);
    // A type mark the number does not fit passes the file over without a word.
    if (!value) return false;
    const bool numbered = *value > 0;

    // A file without a number is only looked at, for its read-only bit; in a dry run every one.
    MessageOpen opened = MessageFile::open(files_, search.folder(), search.folder_path(),
                                           entry.real_name, numbered && !report_.dry_run());
    using Outcome = MessageOpen::Outcome;
    switch (opened.outcome) {
      case Outcome::kOpened:
        break;
      case Outcome::kReadOnly:
        report_.skip(number, Skip::kReadOnly);
        return false;
      case Outcome::kFolder:
        return false;  // DOS finds no folders
      case Outcome::kSymbolicLink:
      case Outcome::kNotRegular:
        if (numbered) {
          report_.skip(number, opened.outcome == Outcome::kSymbolicLink ? Skip::kSymbolicLink
                                                                        : Skip::kNotRegular);
        }
        return false;
      case Outcome::kNotWritable:
        break;  // read and decided: only a change is refused
      case Outcome::kNotReadable:
      case Outcome::kFailed:
        // Passed over, as DOS passes over a file it cannot open, unless the device failed; one
        // that may not be read is worth a word to the operator.
        if (numbered) report_.progress(number);
        throw_if_critical(opened.err, DosCall::kOpen, Stage::kScan);
        if (numbered && opened.outcome == Outcome::kNotReadable) {
          report_.passed_over(
              number, texts::not_opened(search.folder_path() + entry.real_name, "reading", opened.err));
        }
        return false;
    }
    if (!numbered) return false;
    report_.progress(number);
    if (!read_header(*opened.file, number, reads_.decided)) return false;
    number_ = number;
    refused_ = opened.err;
    file_ = std::move(opened.file);
    return true;
  }

  // Why the message may not be changed, kNone when it may. The real run was refused its open
  // for writing; a dry run asks the permission that open would meet, without opening.
  SysErr write_refusal(const Message& message) {
    if (!report_.dry_run()) return message.refused;
    const SysErr err = files_.may_write_in(message.search.folder(), message.search.folder_path(),
                                           message.entry.real_name);
    return err == SysErr::kAccessDenied ? err : SysErr::kNone;
  }

  // The first bytes of the message into `bytes`, and how many of them the file held (the rest
  // are blanks); none, with its line, when they hold no whole header: writing over a file
  // shorter than its header would lengthen it.
  std::optional<std::size_t> read_header(MessageFile& file, std::string_view number,
                                         std::string& bytes) {
    const Result<std::size_t> read = file.read_start(kMessageReadSize, bytes);
    throw_if_critical(read.err(), DosCall::kRead, Stage::kMessage);
    if (read.ok() && *read >= kHeaderSize) return *read;
    report_.skip(number, Skip::kHeaderIncomplete);
    return std::nullopt;
  }

  // Tossers and editors rewrite headers without locks: right before the write the first bytes
  // are read again, and a message that changed is decided afresh on what it holds now. A message
  // that may not be written is named only when it would change.
  void decide(MessageFile& file, const Message& message, HeaderReads& reads) {
    const std::string_view number = message.number;
    for (int reading = 1;; ++reading) {
      const std::string& decided = reads.decided;
      const std::optional<Destination> to = destination_of(decided);
      if (!to) {
        report_.skip(number, Skip::kBadPointLine);
        return;
      }
      const std::optional<Change> change = report_.decide(number, *to, mail_state(decided));
      if (!change) return;
      if (const SysErr refused = write_refusal(message); refused != SysErr::kNone) {
        report_.passed_over(number, texts::not_opened(
                                         message.search.folder_path() + message.entry.real_name,
                                         "writing", refused));
        return;
      }
      if (report_.dry_run()) {
        report_.changed(number, *change);
        return;
      }
      const std::optional<std::size_t> held_size = read_header(file, number, reads.again);
      if (!held_size) return;
      const bool unchanged = reads.again == decided;
      if (unchanged) {
        // What the file holds of it, for the swap to find again in the file's own page.
        const std::string_view held = std::string_view(reads.again).substr(0, *held_size);
        if (write(file, number, *change, held, attribute_word(decided, change->flavour)) ==
            Written::kDone) {
          return;
        }
      }
      if (reading == kReadsOfAChangingMessage) {
        report_.skip(number, Skip::kKeptChanging);
        return;
      }
      if (unchanged) {
        // It changed between the look again and the write: one more look.
        if (!read_header(file, number, reads.decided)) return;
        continue;
      }
      std::swap(reads.decided, reads.again);
    }
  }

  // Only the two bytes of the attribute word are written, and only where the file still holds
  // what the change was decided on; it is counted and reported once the file has taken them.
  // Signals that end the run wait for the write, the close and the report line, and for nothing
  // else: a signal that came meanwhile ends the run once the line is made (and written, for
  // about a second at most, to a console that may take nothing), so a change never goes without
  // its line.
  Written write(MessageFile& file, std::string_view number, const Change& change,
                std::string_view held, std::string_view attribute) {
    const HeldSignals signals(signals_, out_);
    const WriteEnd end = write_held(file, held, attribute);
    if (end.changed_meanwhile) return Written::kChangedMeanwhile;
    if (end.skip) {
      report_.skip(number, *end.skip);
    } else {
      report_.changed(number, change);
    }
    return Written::kDone;
  }

  // The word goes in as a compare-and-swap: a change another program made since the look
  // again (Sent set, the message readdressed) is found and never undone, and a file cut
  // meanwhile is never made longer.
  WriteEnd write_held(MessageFile& file, std::string_view held, std::string_view attribute) {
    const Result<WordSwap> swapped = file.swap_word(kAttrOffset, held, attribute);
    throw_if_critical(swapped.err(), DosCall::kWrite, Stage::kMessage);
    if (!swapped.ok()) return {false, Skip::kWriteFailed};
    switch (*swapped) {
      case WordSwap::kSwapped: break;
      case WordSwap::kChanged: return {true, std::nullopt};
      case WordSwap::kTooShort: return {false, Skip::kHeaderIncomplete};
      // A message renamed over meanwhile is another file now: what was written is no change.
      case WordSwap::kSwappedUnnamed: return {false, Skip::kReplaced};
    }
    // A close can be the first to tell that the bytes did not reach the disk.
    const SysErr closed = file.close();
    throw_if_critical(closed, DosCall::kWrite, Stage::kMessage);
    if (closed != SysErr::kNone) return {false, Skip::kWriteFailed};
    return {};
  }

  Clock& clock_;
  FileSystem& files_;
  Signals& signals_;
  Output& out_;
  ScanReport& report_;
  const NetmailFolder& folder_;
  int lock_wait_seconds_;  // how long the folder's lock is waited for
  std::optional<FolderSearch> search_;
  std::optional<FoundEntry> entry_;  // the file found last
  // The message read last: its number, why its open for writing was refused (kNone when it was
  // not), the file and its header.
  std::string_view number_;
  SysErr refused_ = SysErr::kNone;
  std::optional<MessageFile> file_;
  HeaderReads reads_;
};

}  // namespace

ScanResult scan_folder(const Platform& platform, Output& out, const NetmailFolder& folder,
                       const Selection& selection, const ScanSettings& settings) {
  ScanReport report(out, selection, settings);
  FolderScan store(platform, out, report, folder, settings.lock_wait_seconds);
  return scan(store, report);
}

}  // namespace novra
