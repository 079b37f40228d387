// The JAM store. A message of a base goes through two looks: the walk over the index, without
// the lock, decides it; under the lock it is found again by its number, read again and decided
// afresh on what it holds then, and only then are its four Attribute bytes written and its report
// line made. The walk keeps nothing of a message but its number, so that the memory a run needs
// is its windows and four bytes per change. What a turn says and decides is the ScanReport's.
#include "app/jam_scan.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/held_signals.h"
#include "app/jam_window.h"
#include "app/lock_wait.h"
#include "app/scan.h"
#include "app/texts.h"
#include "base/failure.h"
#include "dos/dos_errors.h"
#include "dos/message_file.h"
#include "jam/base.h"
#include "jam/format.h"
#include "jam/message_header.h"
#include "platform/open_file.h"

namespace novra {
namespace {

// How much of the index one read brings in: it is read in windows, never whole, since a base
// may hold millions of messages.
constexpr std::size_t kIndexWindow = 64 * 1024;
// How much of .jhr one read of the walk brings in: a tosser appends each header after the one
// before, so a walk in the index's order reads the file from its front to its end, a large
// piece at a time (a netmail header is about 200 bytes); a header that reaches past the piece
// is read again from its start. Copied by the kernel: for bytes looked at once, a copy costs
// less than entering the pages into a mapping and taking them out again.
constexpr std::size_t kWalkWindow = 256 * 1024;
// How much of .jhr one read under the lock brings in: a run of the headers to change, read in
// place (through the pages their Attribute words are then written to).
constexpr std::size_t kHeaderWindow = 4 * 1024;
// The index read through copies of its bytes.
FileWindow index_window(MessageFile& jdx, std::string path) {
  return FileWindow(jdx, &MessageFile::read_at, kIndexWindow, std::move(path));
}

// The headers of the walk, read in large pieces.
FileWindow walk_window(MessageFile& jhr, std::string path) {
  return FileWindow(jhr, &MessageFile::read_at, kWalkWindow, std::move(path));
}

// The headers read under the lock through the file's window for reading in place (no system
// call for a run of headers the window holds).
FileWindow header_window(MessageFile& jhr, std::string path) {
  return FileWindow(jhr, &MessageFile::read_in_place, kHeaderWindow, std::move(path));
}

// A message number in decimal, as its lines name it, without a string made for each message.
class NumberText {
 public:
  explicit NumberText(uint32_t number)
      : size_(static_cast<std::size_t>(
            std::to_chars(digits_, digits_ + sizeof digits_, number).ptr - digits_)) {}
  operator std::string_view() const { return {digits_, size_}; }  // NOLINT: used as its text

 private:
  char digits_[10];  // the most a 32-bit number has
  std::size_t size_;
};

// The state the Crash and Hold decision needs, from the JAM attribute bits: READ is JAM's
// counterpart of a stored message's Received.
MailState mail_state(uint32_t attribute) {
  return {.crash = (attribute & jam::kAttrCrash) != 0,
          .hold = (attribute & jam::kAttrHold) != 0,
          .sent = (attribute & jam::kAttrSent) != 0,
          .received = (attribute & jam::kAttrRead) != 0,
          .file_attach = (attribute & jam::kAttrFileAttach) != 0};
}

// The address of a report line, ZONE:NET/NODE.POINT[@DOMAIN], made in a buffer of its own for
// every change: a base always knows the zone, and a domain is kept.
class ReportAddress {
 public:
  explicit ReportAddress(const jam::Address& to) {
    char* at = text_;
    at = put(at, to.zone);
    *at++ = ':';
    at = put(at, to.net);
    *at++ = '/';
    at = put(at, to.node);
    *at++ = '.';
    if (to.point.empty()) {
      *at++ = '0';
    } else {
      at = put(at, to.point);
    }
    if (!to.domain.empty()) {
      *at++ = '@';
      at = put(at, to.domain);
    }
    size_ = static_cast<std::size_t>(at - text_);
  }
  operator std::string_view() const { return {text_, size_}; }  // NOLINT: used as its text

 private:
  // A few bytes each (at most five digits, a domain a few more): copied without a call.
  static char* put(char* at, std::string_view piece) {
    for (const char c : piece) *at++ = c;
    return at;
  }

  // The whole DADDRESS is at most kMaxAddressSize bytes; its text here adds at most ".0".
  char text_[jam::kMaxAddressSize + 2];
  std::size_t size_ = 0;
};

// How often a base that was replaced while NOVRA waited for its lock is opened afresh: a base
// renamed over at every try is given up, with nothing written.
constexpr int kOpensOfABase = 3;

// Which of the two passes over the base a header is read for: the walk without the lock, or
// the writes under it.
enum class Pass { kWalk, kUnderLock };


class JamScan : public Store {
 public:
  JamScan(const Platform& platform, Output& out, const JamBasePath& base, ScanReport& report,
          const ScanSettings& settings)
      : clock_(platform.clock),
        files_(platform.files),
        signals_(platform.signals),
        out_(out),
        base_(base),
        report_(report),
        wait_seconds_(settings.lock_wait_seconds) {}

  // The base's folder, once; its two files and its header, at each opening. A packer writes a
  // new base beside the old one and renames it over the old: a base found so under the lock is
  // opened afresh and walked again, a few times at most.
  Opening open() override {
    if (!folder_) {
      const std::string folder = base_.folder.empty() ? "." : base_.folder;
      const Result<int> opened = unless_interrupted([&] { return files_.open_folder(folder); });
      if (!opened.ok()) {
        throw_if_critical_in(opened.err(), DosCall::kSearch, Stage::kScan, base_, ".jhr");
        say_unusable(base_.file(".jhr"), texts::why_not_opened({MessageOpen::Outcome::kFailed,
                                                                std::nullopt, opened.err()}));
        return Opening::kUnusable;
      }
      folder_.emplace(files_, *opened);
    }
    walk_.reset();
    jdx_.reset();
    jhr_.reset();
    jhr_ = open_file(folder_->handle(), ".jhr", !report_.dry_run());
    if (jhr_) jdx_ = open_file(folder_->handle(), ".jdx", false);
    if (!jhr_ || !jdx_) return Opening::kUnusable;
    const std::variant<jam::BaseHeader, Opening> header = read_base_header(*jhr_);
    if (const Opening* failed = std::get_if<Opening>(&header)) return *failed;
    walk_.emplace(std::get<jam::BaseHeader>(header), *jhr_, *jdx_, base_);
    if (walk_->records == 0) return Opening::kOpened;
    // A tosser appends a header to .jhr before its index record: taken after the index's, the
    // size of .jhr holds every header the records counted point at.
    const Result<int64_t> header_size = jhr_->current_size();
    throw_if_critical_in(header_size.err(), DosCall::kRead, Stage::kMessage, base_, ".jhr");
    walk_->jhr_size = header_size.ok() ? static_cast<uint64_t>(*header_size)
                                       : static_cast<uint64_t>(jhr_->size());
    return Opening::kOpened;
  }

  // The walk: every position of the index in turn, decided on what it holds now.
  bool find() override { return !walk_->ended && walk_->position < walk_->records; }

  bool read() override {
    Walk& walk = *walk_;
    const std::size_t position = walk.position++;
    const std::optional<uint32_t> number = jam::message_number_at(walk.header, position);
    const std::optional<jam::IndexRecord> record =
        number ? index_record(walk.index, position) : std::nullopt;
    if (!record) {
      walk.ended = true;
      return false;
    }
    if (!record->has_message()) return false;
    walk.number = *number;
    walk.number_text = NumberText(*number);
    walk.offset = record->header_offset;
    report_.progress_digits(walk.number_text);
    walk.fixed = fixed_part(walk.headers, walk.jhr_size, walk.offset, walk.number_text);
    return walk.fixed.has_value();
  }

  void decide() override {
    Walk& walk = *walk_;
    if (!read_destination(walk.headers, walk.offset, *walk.fixed, walk.number, walk.number_text,
                          Pass::kWalk)) {
      return;
    }
    if (report_.dry_run()) {
      if (decide(walk.number_text, walk.fixed->attribute)) {
        // The lines a run writes under the lock are kept until 64 KiB or the end, not each
        // written out at once; a dry run's, the same lines in its walk, are kept the same way.
        out_.keep_report_lines(true);
        report_.changed(walk.number_text, ReportAddress(address_));
      }
    } else if (report_.flavour(walk.number_text, to_, mail_state(walk.fixed->attribute))) {
      // The walk keeps only the number; the address of a report line is made once it is
      // written.
      walk.to_change.push_back(walk.number);
    }
  }

  Writes write_kept() override {
    out_.keep_report_lines(false);
    if (walk_->to_change.empty()) return Writes::kDone;
    return write_changes(folder_->handle(), *jhr_, *jdx_, walk_->to_change);
  }

  bool open_again() override {
    if (opening_ == kOpensOfABase) {
      out_.diagnostic(texts::base_kept_being_replaced(base_.file(".jhr"), kOpensOfABase),
                      LogLevel::kError);
      return false;
    }
    out_.diagnostic(texts::base_replaced(base_.file(".jhr")));
    ++opening_;
    return true;
  }

  bool files_missing() const override { return base_changed_; }
  bool write_failed() const override { return counter_failed_; }

 private:
  // One walk over the index: the base header it follows, where it stands, the message read
  // last, and the numbers it found to change.
  struct Walk {
    Walk(const jam::BaseHeader& base, MessageFile& jhr, MessageFile& jdx, const JamBasePath& path)
        : header(base),
          records(jam::index_records(static_cast<uint64_t>(jdx.size()))),
          index(index_window(jdx, path.file(".jdx"))),
          headers(walk_window(jhr, path.file(".jhr"))) {}

    jam::BaseHeader header;
    std::size_t records;
    FileWindow index;
    FileWindow headers;
    uint64_t jhr_size = 0;
    std::size_t position = 0;
    bool ended = false;  // a position past the numbers or the records that can be read
    uint32_t number = 0;
    NumberText number_text{0};
    uint32_t offset = 0;
    std::optional<jam::FixedPart> fixed;
    std::vector<uint32_t> to_change;
  };

  // One of the base's files, opened from its folder as a message is; none, said, when it cannot
  // be used. A read-only file serves a run that writes nothing.
  std::optional<MessageFile> open_file(int folder, std::string_view extension, bool for_update) {
    MessageOpen opened =
        MessageFile::open(files_, folder, base_.folder, base_.name + std::string(extension),
                          for_update);
    if (opened.outcome == MessageOpen::Outcome::kOpened ||
        (opened.outcome == MessageOpen::Outcome::kReadOnly && !for_update)) {
      return std::move(opened.file);
    }
    if (opened.outcome == MessageOpen::Outcome::kFailed) {
      throw_if_critical_in(opened.err, DosCall::kOpen, Stage::kScan, base_, extension);
    }
    say_unusable(base_.file(extension), texts::why_not_opened(opened));
    return std::nullopt;
  }

  // A base that cannot be scanned: one line on standard error (the scan finds no message).
  void say_unusable(std::string_view path, std::string_view why) {
    out_.diagnostic(texts::base_unusable(path, why), LogLevel::kError);
  }

  // The base header, read without the lock. Where a held lock keeps others from reading its
  // byte (Windows), the read waits as a lock does.
  // How the opening ends instead when the header cannot be had: kLockBusy, said, when the lock
  // kept it from being read for all of the wait; kUnusable, said, when it is broken.
  std::variant<jam::BaseHeader, Opening> read_base_header(MessageFile& jhr) {
    std::string bytes;
    const std::string jhr_path = base_.file(".jhr");
    const LockWait waited = wait_for_lock(
        clock_, out_, wait_seconds_,
        {texts::base_lock_waiting(jhr_path, wait_seconds_),
         texts::lock_busy(jhr_path, wait_seconds_), std::nullopt},
        [&] { return lock_try(jhr.read_at(0, jam::kBaseHeaderSize, bytes).err()); });
    throw_if_critical_in(waited.err, DosCall::kRead, Stage::kMessage, base_, ".jhr");
    if (waited.outcome == LockWait::Outcome::kBusy) return Opening::kLockBusy;
    const auto parsed = jam::parse_base_header(bytes);
    if (const jam::BaseDefect* defect = std::get_if<jam::BaseDefect>(&parsed)) {
      say_unusable(base_.file(".jhr"), jam::reason(*defect));
      return Opening::kUnusable;
    }
    return std::get<jam::BaseHeader>(parsed);
  }

  static std::optional<jam::IndexRecord> index_record(FileWindow& index, std::size_t position) {
    return jam::index_record(index.at(position * jam::kIndexRecordSize, jam::kIndexRecordSize),
                             0);
  }

  // The fixed part of the header at `offset`; none when the message is passed over: silently
  // when it is DELETED, else with its skip line.
  std::optional<jam::FixedPart> fixed_part(FileWindow& headers, uint64_t jhr_size, uint32_t offset,
                                           std::string_view number) {
    if (const auto defect = jam::check_header_offset(offset, jhr_size)) {
      report_.skip(number, texts::jam_defect(jam::reason(*defect), ""));
      return std::nullopt;
    }
    const auto parsed =
        jam::parse_fixed_part(headers.at(offset, jam::kMessageHeaderSize), jhr_size - offset);
    if (const jam::HeaderDefect* defect = std::get_if<jam::HeaderDefect>(&parsed)) {
      report_.skip(number, texts::jam_defect(jam::reason(*defect), ""));
      return std::nullopt;
    }
    const jam::FixedPart& fixed = std::get<jam::FixedPart>(parsed);
    if ((fixed.attribute & jam::kAttrDeleted) != 0) return std::nullopt;
    return fixed;
  }

  // The destination of a message whose fixed part was read, into address_ and to_ (pieces of
  // the bytes the window holds, used before it reads again); false, with its skip line, when its
  // subfields name no destination it can be decided on, or it is not the message its index
  // record stands for.
  bool read_destination(FileWindow& headers, uint32_t offset, const jam::FixedPart& fixed,
                        uint32_t number, std::string_view number_text, Pass pass) {
    if (fixed.subfield_len > kMaxSubfieldBytes) {
      report_.skip(number_text, Skip::kSubfieldsTooLong);
      return false;
    }
    const std::string_view bytes =
        headers.at(offset, jam::kMessageHeaderSize + fixed.subfield_len);
    // The file may have ended since its size was taken.
    if (bytes.size() < jam::kMessageHeaderSize + fixed.subfield_len) {
      report_.skip(number_text,
                   texts::jam_defect(jam::reason(jam::HeaderDefect::kSubfieldsPastEnd), ""));
      return false;
    }
    const auto found =
        jam::destination_into(bytes.substr(jam::kMessageHeaderSize), address_);
    if (const jam::HeaderFault* fault = std::get_if<jam::HeaderFault>(&found)) {
      report_.skip(number_text, texts::jam_defect(jam::reason(fault->defect),
                                                  fault->destination_text));
      return false;
    }
    if (fixed.message_number != number) {
      // Under the lock a number that moved means the base was rewritten since the walk.
      report_.skip(number_text, pass == Pass::kWalk ? Skip::kNumberMismatch : Skip::kReplaced);
      return false;
    }
    to_.net = address_.net;
    to_.node = address_.node;
    to_.point = {};
    if (!address_.point.empty()) {
      // The point as a destination's: a dot and its text (at most five digits).
      dotted_point_[0] = '.';
      address_.point.copy(dotted_point_ + 1, sizeof dotted_point_ - 1);
      to_.point = std::string_view(dotted_point_, address_.point.size() + 1);
    }
    to_.zone = address_.zone;
    // A DADDRESS with "@" tells the network; one without leaves it to the run to tell.
    to_.domain = std::nullopt;
    if (!address_.domain.empty()) to_.domain = address_.domain;
    return true;
  }

  // The decision on the destination read last.
  std::optional<Flavour> decide(std::string_view number, uint32_t attribute) {
    return report_.flavour(number, to_, mail_state(attribute));
  }

  // Under the base's lock: each message found again by its number, decided again on what it
  // holds now, its four Attribute bytes written and its line reported; then ModCounter, once.
  Writes write_changes(int folder, MessageFile& jhr, MessageFile& jdx,
                       const std::vector<uint32_t>& numbers) {
    const std::string jhr_path = base_.file(".jhr");
    const LockWait locked = wait_for_lock(
        clock_, out_, wait_seconds_,
        {texts::base_lock_waiting(jhr_path, wait_seconds_),
         texts::lock_busy(jhr_path, wait_seconds_), jhr_path},
        [&] { return lock_try(jhr.try_lock_first_byte()); });
    switch (locked.outcome) {
      case LockWait::Outcome::kHeld: break;
      case LockWait::Outcome::kBusy: return Writes::kLockBusy;
      case LockWait::Outcome::kFailed: return Writes::kLockFailed;
    }
    // The lock is of the file open here: while NOVRA waited, the base's name may have come to
    // stand for another file, and a lock of the old one keeps no program out of the new one.
    if (!still_the_base(folder, jhr, jdx)) {
      (void)jhr.unlock_first_byte();
      return Writes::kReplaced;
    }
    // From here until the lock is let go, a signal waits: the changes made and the ModCounter
    // that tells other programs of them are written together, and then the run ends. Report
    // lines are kept meanwhile.
    const HeldSignals held(signals_, out_);
    out_.keep_report_lines(true);
    const bool counter_written = write_locked(jhr, jdx, numbers);
    (void)jhr.unlock_first_byte();  // closing the file lets it go as well
    out_.keep_report_lines(false);
    out_.flush();
    counter_failed_ = !counter_written;
    return Writes::kDone;
  }

  // Whether the base's names in its folder still stand for the files open here (the same file
  // on the same device), by an open of each name as the base's files are opened.
  bool still_the_base(int folder, MessageFile& jhr, MessageFile& jdx) {
    return names_the_file(folder, ".jhr", jhr) && names_the_file(folder, ".jdx", jdx);
  }

  // Whether the base's name with `extension` stands for `file`.
  bool names_the_file(int folder, std::string_view extension, MessageFile& file) {
    MessageOpen named = MessageFile::open(files_, folder, base_.folder,
                                          base_.name + std::string(extension), false);
    if (!named.file) {
      // Gone, or a link, a pipe or a folder now: not the file open here.
      if (named.outcome == MessageOpen::Outcome::kFailed) {
        throw_if_critical_in(named.err, DosCall::kOpen, Stage::kScan, base_, extension);
      }
      return false;
    }
    const Result<FileStatus> now = named.file->status();
    const Result<FileStatus> held = file.status();
    throw_if_critical_in(now.err(), DosCall::kRead, Stage::kMessage, base_, extension);
    throw_if_critical_in(held.err(), DosCall::kRead, Stage::kMessage, base_, extension);
    // A status call that fails tells nothing either way: the base is taken as it is.
    if (!now.ok() || !held.ok()) return true;
    return now->device == held->device && now->identity == held->identity;
  }

  // False when changes were written but the ModCounter that tells other programs of them was not.
  bool write_locked(MessageFile& jhr, MessageFile& jdx, const std::vector<uint32_t>& numbers) {
    std::string bytes;
    const Result<std::size_t> read = jhr.read_at(0, jam::kBaseHeaderSize, bytes);
    throw_if_critical_in(read.err(), DosCall::kRead, Stage::kMessage, base_, ".jhr");
    const auto parsed = jam::parse_base_header(bytes);
    if (const jam::BaseDefect* defect = std::get_if<jam::BaseDefect>(&parsed)) {
      out_.diagnostic(texts::base_unusable(base_.file(".jhr"), jam::reason(*defect)),
                      LogLevel::kError);
      base_changed_ = true;
      return true;
    }
    const jam::BaseHeader& base = std::get<jam::BaseHeader>(parsed);
    // The sizes now: no write goes past the end of .jhr as it is under the lock.
    const Result<int64_t> jhr_size = jhr.current_size();
    const Result<int64_t> jdx_size = jdx.current_size();
    throw_if_critical_in(jhr_size.err(), DosCall::kRead, Stage::kMessage, base_, ".jhr");
    throw_if_critical_in(jdx_size.err(), DosCall::kRead, Stage::kMessage, base_, ".jdx");
    const uint64_t header_end = jhr_size.ok() ? static_cast<uint64_t>(*jhr_size) : 0;
    const std::size_t records =
        jam::index_records(jdx_size.ok() ? static_cast<uint64_t>(*jdx_size) : 0);

    FileWindow index = index_window(jdx, base_.file(".jdx"));
    FileWindow headers = header_window(jhr, base_.file(".jhr"));
    bool written = false;
    for (const uint32_t number : numbers) {
      // A signal that came ends the run: no more messages are changed, and the ModCounter tells
      // of the ones that were.
      if (signals_.waiting()) break;
      const NumberText number_text(number);
      std::optional<jam::IndexRecord> record;
      if (number >= base.base_msg_num && number - base.base_msg_num < records) {
        record = index_record(index, number - base.base_msg_num);
      }
      // Gone from the base meanwhile, as a message file deleted before its turn is.
      if (!record || !record->has_message()) continue;
      const uint32_t offset = record->header_offset;
      const std::optional<jam::FixedPart> fixed = fixed_part(headers, header_end, offset, number_text);
      if (!fixed) continue;
      if (!read_destination(headers, offset, *fixed, number, number_text, Pass::kUnderLock)) {
        continue;
      }
      const std::optional<Flavour> flavour = decide(number_text, fixed->attribute);
      if (!flavour) continue;  // sent or read meanwhile, or no longer to this destination
      // The four bytes little-endian, in a buffer of this loop's own (no string per change).
      const uint32_t word = jam::flavoured_word(fixed->attribute, flavour->crash, flavour->hold);
      char word_bytes[4];
      for (std::size_t i = 0; i < sizeof word_bytes; ++i) {
        word_bytes[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
      }
      const std::string_view attribute(word_bytes, sizeof word_bytes);
      const Result<std::size_t> put = jhr.write_in_place(offset + jam::kAttributeOffset, attribute);
      throw_if_critical_in(put.err(), DosCall::kWrite, Stage::kMessage, base_, ".jhr");
      // A later header read from the same bytes sees this one's Attribute as the file holds it.
      headers.written(offset + jam::kAttributeOffset,
                      std::string_view(attribute).substr(0, put.ok() ? *put : 0));
      if (!put.ok() || *put != attribute.size()) {
        report_.skip(number_text, Skip::kWriteFailed);
        continue;
      }
      written = true;
      report_.changed(number_text, ReportAddress(address_));
    }
    if (!written) return true;
    const std::string counter = jam::next_mod_counter(base.mod_counter);
    const Result<std::size_t> put = jhr.write_at(jam::kModCounterOffset, counter);
    throw_if_critical_in(put.err(), DosCall::kWrite, Stage::kMessage, base_, ".jhr");
    if (!put.ok() || *put != counter.size()) {
      out_.diagnostic(texts::base_counter_failed(base_.file(".jhr")), LogLevel::kError);
      return false;
    }
    return true;
  }

  Clock& clock_;
  FileSystem& files_;
  Signals& signals_;
  Output& out_;
  const JamBasePath& base_;
  ScanReport& report_;
  int wait_seconds_;
  // The base's folder, open for the whole scan: the base's names are looked up in it again
  // under the lock.
  std::optional<OpenFolder> folder_;
  std::optional<MessageFile> jhr_;
  std::optional<MessageFile> jdx_;
  std::optional<Walk> walk_;
  int opening_ = 1;  // how often the base was opened
  jam::Address address_;  // the destination of the message read last, and as a Destination
  DestinationView to_;
  char dotted_point_[6] = {};  // the point of to_
  bool base_changed_ = false;  // the base header was broken when read again under the lock
  bool counter_failed_ = false;  // changes were written, their ModCounter was not
};

}  // namespace

ScanResult scan_jam_base(const Platform& platform, Output& out, const JamBasePath& base,
                         const Selection& selection, const ScanSettings& settings) {
  ScanReport report(out, selection, settings);
  JamScan store(platform, out, base, report, settings);
  return scan(store, report);
}

}  // namespace novra
