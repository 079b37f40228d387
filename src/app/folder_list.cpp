// The folder's listing: each message the folder search finds, opened for reading from the
// folder it has open, its header read once and counted for its destination.
#include "app/folder_list.h"

#include <string>
#include <string_view>

#include "app/texts.h"
#include "base/failure.h"
#include "dos/dos_errors.h"
#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "mail/attached_files.h"
#include "netmail/address.h"
#include "netmail/date_written.h"
#include "netmail/header.h"
#include "netmail/number_rule.h"

namespace novra {

std::optional<std::vector<StoredWaiting>> list_folder(const Platform& platform, Output& out,
                                                      const NetmailFolder& folder,
                                                      const ListSelection& selection) {
  FileSystem& files = platform.files;
  FolderSearch search(files, folder.path + "*.MSG");
  if (const SysErr error = search.folder_error(); error != SysErr::kNone) {
    throw_if_critical(error, DosCall::kSearch, Stage::kScan);
    out.diagnostic(texts::no_folder(folder.named, error));
    return std::nullopt;
  }
  StoredTally tally;
  int64_t unread = 0;
  std::string bytes;
  for (;;) {
    Result<std::optional<FoundEntry>> step = search.next();
    throw_if_critical(step.err(), DosCall::kSearch, Stage::kScan);
    if (!*step) break;
    const FoundEntry& entry = **step;
    // A file whose name is no message number above 0 is no message, as for a run.
    const std::optional<int64_t> number =
        message_number_value(std::string_view(entry.name).substr(0, entry.name.find('.')));
    if (!number || *number <= 0) continue;
    MessageOpen opened =
        MessageFile::open(files, search.folder(), search.folder_path(), entry.real_name, false);
    if (!opened.file) {
      // A link, a pipe or a folder is no message; one that cannot be read is said.
      throw_if_critical(opened.err, DosCall::kOpen, Stage::kScan);
      if (opened.outcome == MessageOpen::Outcome::kNotReadable) ++unread;
      continue;
    }
    const Result<std::size_t> read = opened.file->read_start(kMessageReadSize, bytes);
    throw_if_critical(read.err(), DosCall::kRead, Stage::kMessage);
    if (!read.ok() || *read < kHeaderSize) {
      ++unread;
      continue;
    }
    const uint8_t low = attr_low(bytes);
    if ((low & (kAttrSent | kAttrRecd)) != 0) continue;
    std::optional<Destination> to = destination_of(bytes);
    if (!to) {
      ++unread;
      continue;
    }
    if (!to->zone) to->zone = selection.own_zone();
    selection.place_in_network(*to);
    if (!selection.selects(*to)) continue;
    StoredMessage message{.bytes = opened.file->size(),
                          .crash = (low & kAttrCrash) != 0,
                          .hold = (attr_high(bytes) & kAttrHold) != 0,
                          .written = date_written(bytes)};
    if ((low & kAttrFileAttached) != 0) {
      const std::vector<std::string_view> names =
          attached_names(std::string_view(bytes).substr(kSubjectOffset, kSubjectSize));
      message.files = static_cast<int64_t>(names.size());
      message.file_bytes = attached_bytes(files, search.folder(), names);
    }
    tally.add(*to, message);
  }
  if (unread > 0) out.diagnostic(texts::listing_unread(unread));
  return tally.take_rows();
}

}  // namespace novra
