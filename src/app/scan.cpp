// The scan: one turn per file found, a pause of 5 ticks after each.
#include "app/scan.h"

#include <optional>
#include <string>

#include "app/texts.h"
#include "base/failure.h"
#include "dos/console.h"
#include "dos/dos_errors.h"
#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "dos/timing.h"
#include "netmail/address.h"
#include "netmail/header.h"
#include "netmail/number_rule.h"

namespace novra {
namespace {

constexpr uint32_t kTicksAfterEachFile = 5;

// How one file's turn ends.
enum class Turn { kNext, kSwitchConflict, kNoPoint };

class Scan {
 public:
  Scan(const Platform& platform, const Selection& selection)
      : console_(platform.console),
        clock_(platform.clock),
        files_(platform.files),
        selection_(selection),
        notice_due_(selection.attach_only) {}

  ScanResult run(std::string_view folder) {
    FolderSearch search(files_, std::string(folder) + "*.MSG");
    std::optional<FoundEntry> entry = next_entry(search);
    if (!entry) {
      print_line(console_, "");
      print_line(console_, std::string(1, texts::kBell) + std::string(texts::kNoFiles));
      print_line(console_, "");
      return {ScanResult::End::kCompleted, totals_};
    }
    while (entry) {
      switch (take_turn(search, *entry)) {
        case Turn::kNext: break;
        case Turn::kSwitchConflict: return {ScanResult::End::kSwitchConflict, totals_};
        case Turn::kNoPoint: return {ScanResult::End::kNoPoint, totals_};
      }
      delay_ticks(clock_, kTicksAfterEachFile);
      entry = next_entry(search);
    }
    print_line(console_, texts::progress_erase());
    print_line(console_, texts::kEndOfScan);
    return {ScanResult::End::kCompleted, totals_};
  }

 private:
  static std::optional<FoundEntry> next_entry(FolderSearch& search) {
    SearchStep step = search.next();
    if (step.critical_error != 0) throw Failure{step.critical_error, Stage::kScan};
    return std::move(step.entry);
  }

  void print_skip(std::string_view number, std::string_view reason) {
    print_line(console_, "");
    print_line(console_, texts::skipping(number, reason));
  }

  // The file's number and read-only bit decide whether it is opened at all.
  Turn take_turn(const FolderSearch& search, const FoundEntry& entry) {
    // The name found always has a dot; its number is what stands before it.
    const std::string_view number = std::string_view(entry.name).substr(0, entry.name.find('.'));
    const MessageNumber value = message_number_value(number);
    // A type mark the number does not fit passes the file over without a word.
    if (value.failure == kTypeMismatch) return Turn::kNext;
    if (value.failure != 0) throw Failure{value.failure, Stage::kScan};
    bool numbered = value.value > 0;
    if (entry.read_only) {
      print_skip(number, texts::kReadOnly);
      numbered = false;
    }
    if (!numbered) return Turn::kNext;

    print_text(console_, texts::progress(number));
    MessageOpen opened = MessageFile::open(files_, search, entry);
    if (opened.critical_error != 0) throw Failure{opened.critical_error, Stage::kScan};
    // A file that cannot be opened is passed over.
    if (!opened.file) return Turn::kNext;
    return examine(*opened.file, number);
  }

  // The message's header decides; the file closes itself when the turn ends.
  Turn examine(MessageFile& file, std::string_view number) {
    const HeaderRead read = file.read_start(kMessageReadSize);
    if (read.critical_error != 0) throw Failure{read.critical_error, Stage::kMessage};
    // Writing 190 bytes back over a shorter file would lengthen it with blanks.
    if (read.err != SysErr::kNone || read.count < kHeaderSize) {
      print_skip(number, texts::kHeaderIncomplete);
      return Turn::kNext;
    }

    // The first message examined announces file-attach-only work, and meets a conflict.
    if (notice_due_) {
      print_line(console_, "");
      print_line(console_, texts::kAttachNotice);
      print_line(console_, "");
    }
    notice_due_ = false;
    if (selection_.conflicting) {
      print_line(console_, texts::kSwitchConflict);
      return Turn::kSwitchConflict;
    }

    const std::optional<Destination> to = destination_of(read.bytes);
    if (!to) return Turn::kNoPoint;
    if (!is_selected(selection_.addresses, *to)) return Turn::kNext;
    const std::optional<std::string> header =
        change_attributes(read.bytes, selection_.action, selection_.attach_only);
    if (!header) return Turn::kNext;

    // One write of the 190 header bytes at the start of the file: the text is never written, so
    // the file keeps its length and whatever a mailer appended meanwhile.
    const HeaderWrite written = file.write_start(*header);
    if (written.critical_error != 0) throw Failure{written.critical_error, Stage::kMessage};
    // A close can be the first to tell that the bytes did not reach the disk.
    const SysErr closed = written.complete ? file.close() : SysErr::kNone;
    if (const int16_t critical = critical_error(closed, DosCall::kWrite); critical != 0) {
      throw Failure{critical, Stage::kMessage};
    }
    if (!written.complete || closed != SysErr::kNone) {
      print_skip(number, texts::kWriteFailed);
      return Turn::kNext;
    }
    ++totals_.modified;
    print_line(console_, texts::changed(selection_.action, number, address_text(*to)));
    return Turn::kNext;
  }

  Console& console_;
  Clock& clock_;
  FileSystem& files_;
  const Selection& selection_;
  bool notice_due_;  // "/F" was given and no message has been examined yet
  Totals totals_;
};

}  // namespace

ScanResult scan_folder(const Platform& platform, std::string_view folder,
                       const Selection& selection) {
  return Scan(platform, selection).run(folder);
}

}  // namespace novra
