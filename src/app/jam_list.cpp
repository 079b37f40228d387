// The base's listing: the index walked in number order, each message's header read through a
// window of .jhr and counted for its destination. A JAM writer changes a base under the lock of
// byte 0 and raises ModCounter as it lets go; a reader that takes no lock reads the counter
// before and after, and reads again where it moved.
#include "app/jam_list.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>
#include <variant>

#include "app/jam_window.h"
#include "app/lock_wait.h"
#include "app/texts.h"
#include "base/failure.h"
#include "dos/dos_errors.h"
#include "dos/message_file.h"
#include "jam/base.h"
#include "jam/format.h"
#include "jam/message_header.h"
#include "mail/attached_files.h"
#include "platform/open_file.h"

namespace novra {
namespace {

// The index in 64 KiB windows, as the scan reads it; the headers read in place in 4 KiB
// windows, as the scan reads them under its lock (a tosser writes them one after the other); a
// SubfieldLen past kMaxSubfieldBytes refused.
constexpr std::size_t kIndexWindow = 64 * 1024;
constexpr std::size_t kHeaderWindow = 4 * 1024;
// How often a base whose ModCounter moves under the listing is walked.
constexpr int kWalksOfAChangingBase = 3;

// Values by a short text, for a walk that looks a text up at every message: open addressing in
// a power of two of slots, each holding its text's hash, so that a probe reads an entry only
// where the hashes agree. An entry stays where it is until the next insert.
template <typename Value>
class TextTable {
 public:
  struct Entry {
    std::string text;
    uint64_t hash;
    Value value;
  };

  // FNV-1a, 64 bits: a DADDRESS is a dozen bytes or so.
  static uint64_t hash_of(std::string_view text) {
    uint64_t hash = 14695981039346656037u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
  }

  Value* find(std::string_view text, uint64_t hash) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.entry == kEmpty) return nullptr;
      Entry& entry = entries_[slot.entry];
      if (slot.hash == hash && entry.text == text) return &entry.value;
    }
  }

  Value& insert(std::string_view text, uint64_t hash, Value value) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    place(hash, entries_.size());
    entries_.push_back({std::string(text), hash, std::move(value)});
    return entries_.back().value;
  }

  void clear() {
    slots_.clear();
    entries_.clear();
    mask_ = 0;
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint64_t hash = 0;
    uint32_t entry = kEmpty;
  };

  void place(uint64_t hash, std::size_t entry) {
    std::size_t i = hash & mask_;
    while (slots_[i].entry != kEmpty) i = (i + 1) & mask_;
    slots_[i] = {hash, static_cast<uint32_t>(entry)};
  }

  void grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Slot{});
    mask_ = slots_.size() - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) place(entries_[e].hash, e);
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
};

class JamLister {
 public:
  JamLister(const Platform& platform, Output& out, const JamBasePath& base,
            const ListSelection& selection, int wait_seconds)
      : clock_(platform.clock),
        files_(platform.files),
        out_(out),
        base_(base),
        selection_(selection),
        wait_seconds_(wait_seconds) {}

  std::optional<std::vector<StoredWaiting>> list() {
    const std::string folder_path = base_.folder.empty() ? "." : base_.folder;
    const Result<int> folder = unless_interrupted([&] { return files_.open_folder(folder_path); });
    if (!folder.ok()) {
      throw_if_critical_in(folder.err(), DosCall::kSearch, Stage::kScan, base_, ".jhr");
      out_.diagnostic(texts::base_unusable(
          base_.file(".jhr"),
          texts::why_not_opened({MessageOpen::Outcome::kFailed, std::nullopt, folder.err()})));
      return std::nullopt;
    }
    const OpenFolder held(files_, *folder);
    std::optional<MessageFile> jhr = open_file(held.handle(), ".jhr");
    if (!jhr) return std::nullopt;
    std::optional<MessageFile> jdx = open_file(held.handle(), ".jdx");
    if (!jdx) return std::nullopt;
    std::optional<jam::BaseHeader> before = base_header(*jhr);
    if (!before) return std::nullopt;
    for (int walk = 1;; ++walk) {
      std::optional<std::vector<StoredWaiting>> rows = walked(held.handle(), *jhr, *jdx, *before);
      if (!rows) return std::nullopt;
      std::optional<jam::BaseHeader> after = base_header(*jhr);
      if (!after) return std::nullopt;
      if (after->mod_counter == before->mod_counter) {
        say_unread();
        return rows;
      }
      if (walk == kWalksOfAChangingBase) {
        out_.diagnostic(texts::listing_base_changed(base_.file(".jhr"), walk));
        say_unread();
        return rows;
      }
      before = after;
    }
  }

 private:
  void say_unread() {
    if (unread_ > 0) out_.diagnostic(texts::listing_unread(unread_));
  }

  // One of the base's files, opened for reading from its folder; none, said, when it cannot be.
  std::optional<MessageFile> open_file(int folder, std::string_view extension) {
    MessageOpen opened = MessageFile::open(files_, folder, base_.folder,
                                           base_.name + std::string(extension), false);
    if (opened.file) return std::move(opened.file);
    if (opened.outcome == MessageOpen::Outcome::kFailed) {
      throw_if_critical_in(opened.err, DosCall::kOpen, Stage::kScan, base_, extension);
    }
    out_.diagnostic(texts::base_unusable(base_.file(extension), texts::why_not_opened(opened)));
    return std::nullopt;
  }

  // The base header. Where a held lock keeps others from reading its byte (Windows), the read
  // waits as a lock does; none, said, when it cannot be had or is broken.
  std::optional<jam::BaseHeader> base_header(MessageFile& jhr) {
    std::string bytes;
    const std::string path = base_.file(".jhr");
    const LockWait waited = wait_for_lock(
        clock_, out_, wait_seconds_,
        {texts::base_lock_waiting(path, wait_seconds_), texts::lock_busy(path, wait_seconds_),
         std::nullopt},
        [&] { return lock_try(jhr.read_at(0, jam::kBaseHeaderSize, bytes).err()); });
    throw_if_critical_in(waited.err, DosCall::kRead, Stage::kMessage, base_, ".jhr");
    if (waited.outcome == LockWait::Outcome::kBusy) return std::nullopt;
    const auto parsed = jam::parse_base_header(bytes);
    if (const jam::BaseDefect* defect = std::get_if<jam::BaseDefect>(&parsed)) {
      out_.diagnostic(texts::base_unusable(path, jam::reason(*defect)));
      return std::nullopt;
    }
    return std::get<jam::BaseHeader>(parsed);
  }

  // One walk over the index as it is now.
  std::optional<std::vector<StoredWaiting>> walked(int folder, MessageFile& jhr, MessageFile& jdx,
                                                   const jam::BaseHeader& base) {
    unread_ = 0;
    seen_.clear();
    StoredTally tally;
    const Result<int64_t> index_size = jdx.current_size();
    throw_if_critical_in(index_size.err(), DosCall::kRead, Stage::kMessage, base_, ".jdx");
    // Taken after the index's: a tosser appends a header before its index record.
    const Result<int64_t> header_size = jhr.current_size();
    throw_if_critical_in(header_size.err(), DosCall::kRead, Stage::kMessage, base_, ".jhr");
    const std::size_t records =
        jam::index_records(index_size.ok() ? static_cast<uint64_t>(*index_size) : 0);
    const uint64_t jhr_size = header_size.ok() ? static_cast<uint64_t>(*header_size) : 0;
    FileWindow headers(jhr, &MessageFile::read_in_place, kHeaderWindow, base_.file(".jhr"));
    // The index a window of whole records at a time, its records taken straight from it.
    const std::size_t numbered =
        std::min<uint64_t>(records, uint64_t{UINT32_MAX} - base.base_msg_num + 1);
    std::string index;
    for (std::size_t first = 0; first < numbered;) {
      const std::size_t want = std::min(numbered - first, kIndexWindow / jam::kIndexRecordSize);
      const Result<std::size_t> read = jdx.read_at(
          static_cast<int64_t>(first * jam::kIndexRecordSize), want * jam::kIndexRecordSize, index);
      throw_if_critical_in(read.err(), DosCall::kRead, Stage::kMessage, base_, ".jdx");
      // What an ordinary error leaves unread counts as past the end.
      const std::size_t got = index.size() / jam::kIndexRecordSize;
      for (std::size_t i = 0; i < got; ++i) {
        const jam::IndexRecord record{*jam::word_at(index, i * jam::kIndexRecordSize),
                                      *jam::word_at(index, i * jam::kIndexRecordSize + 4)};
        if (!record.has_message()) continue;  // a hole
        count(folder, headers, jhr_size, record.header_offset,
              static_cast<uint32_t>(base.base_msg_num + first + i), tally);
      }
      if (got < want) break;
      first += got;
    }
    for (const auto& entry : seen_.entries()) {
      if (entry.value.row != nullptr) StoredTally::merge(*entry.value.row, entry.value.sums);
    }
    return tally.take_rows();
  }

  // The message at `offset`, counted when it is unsent and selected.
  void count(int folder, FileWindow& headers, uint64_t jhr_size, uint32_t offset, uint32_t number,
             StoredTally& tally) {
    if (jam::check_header_offset(offset, jhr_size)) {
      ++unread_;
      return;
    }
    const auto parsed =
        jam::parse_fixed_part(headers.at(offset, jam::kMessageHeaderSize), jhr_size - offset);
    const jam::FixedPart* fixed = std::get_if<jam::FixedPart>(&parsed);
    if (!fixed) {
      ++unread_;
      return;
    }
    if ((fixed->attribute & (jam::kAttrDeleted | jam::kAttrSent | jam::kAttrRead)) != 0) return;
    if (fixed->subfield_len > kMaxSubfieldBytes) {
      ++unread_;
      return;
    }
    const std::string_view bytes =
        headers.at(offset, jam::kMessageHeaderSize + fixed->subfield_len);
    if (bytes.size() < jam::kMessageHeaderSize + fixed->subfield_len ||
        fixed->message_number != number) {
      ++unread_;
      return;
    }
    const std::string_view subfields = bytes.substr(jam::kMessageHeaderSize);
    Seen* seen = seen_of(jam::destination_text(subfields), tally);
    if (seen == nullptr || seen->row == nullptr) return;
    const uint32_t attribute = fixed->attribute;
    StoredMessage message{
        .bytes = static_cast<int64_t>(jam::kMessageHeaderSize) + fixed->subfield_len +
                 fixed->text_len,
        .crash = (attribute & jam::kAttrCrash) != 0,
        .hold = (attribute & jam::kAttrHold) != 0,
        .direct = (attribute & jam::kAttrDirect) != 0,
        .written = std::nullopt};
    // 0 is no date: a writer that left DateWritten unset.
    if (fixed->date_written != 0) message.written = static_cast<int64_t>(fixed->date_written);
    if ((attribute & jam::kAttrFileAttach) != 0) {
      const std::vector<std::string_view> names =
          attached_names(jam::subfield_of(subfields, jam::kSubjectId).value_or(""));
      message.files = static_cast<int64_t>(names.size());
      message.file_bytes = attached_bytes(files_, folder, names);
    }
    StoredTally::count(seen->sums, message);
  }

  // What a DADDRESS text names: its row, none when the patterns do not select it; none at all,
  // counted as unread, when the text is no address. A base holds a few thousand destinations
  // and a million messages: each text is taken apart and matched once, and its messages are
  // counted where it is looked up, to be added to its row at the end of the walk.
  struct Seen {
    StoredWaiting* row = nullptr;
    MessageCounts<uint32_t> sums;  // the messages of this walk
  };
  Seen* seen_of(const std::variant<std::string_view, jam::HeaderFault>& found, StoredTally& tally) {
    const std::string_view* text = std::get_if<std::string_view>(&found);
    if (text == nullptr) {
      ++unread_;
      return nullptr;
    }
    const uint64_t hash = TextTable<Seen>::hash_of(*text);
    if (Seen* seen = seen_.find(*text, hash)) return seen;
    if (!jam::parse_address_into(*text, address_)) {
      ++unread_;
      return nullptr;
    }
    Seen named;
    if (selection_.every()) {
      named.row =
          &tally.row(address_.zone, address_.net, address_.node, address_.point, address_.domain);
    } else {
      Destination& to = destination();
      selection_.place_in_network(to);
      if (selection_.selects(to)) {
        const std::string_view point = to.point.empty() ? "" : std::string_view(to.point).substr(1);
        named.row = &tally.row(*to.zone, to.net, to.node, point, to.domain.value_or(""));
      }
    }
    return &seen_.insert(*text, hash, named);
  }

  // The destination read last as the patterns match it, its strings reused.
  Destination& destination() {
    to_.net.assign(address_.net);
    to_.node.assign(address_.node);
    to_.point.clear();
    if (!address_.point.empty()) to_.point.append(".").append(address_.point);
    if (!to_.zone) to_.zone.emplace();
    to_.zone->assign(address_.zone);
    if (address_.domain.empty()) {
      to_.domain.reset();
    } else {
      if (!to_.domain) to_.domain.emplace();
      to_.domain->assign(address_.domain);
    }
    return to_;
  }

  Clock& clock_;
  FileSystem& files_;
  Output& out_;
  const JamBasePath& base_;
  const ListSelection& selection_;
  int wait_seconds_;
  int64_t unread_ = 0;
  // Each DADDRESS text met in this walk (a malformed one is met again at each of its messages).
  TextTable<Seen> seen_;
  jam::Address address_;  // the destination of the message read last, and as a Destination
  Destination to_;
};

}  // namespace

std::optional<std::vector<StoredWaiting>> list_jam_base(const Platform& platform, Output& out,
                                                        const JamBasePath& base,
                                                        const ListSelection& selection,
                                                        int lock_wait_seconds) {
  return JamLister(platform, out, base, selection, lock_wait_seconds).list();
}

}  // namespace novra
