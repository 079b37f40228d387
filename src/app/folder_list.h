// The listing of a folder of *.MSG files: its unsent messages per destination. Read only: every
// message is opened for reading, no lock is taken and nothing is written.
#pragma once

#include <optional>
#include <vector>

#include "app/folder_scan.h"
#include "app/output.h"
#include "app/stored_list.h"
#include "platform/platform.h"

namespace novra {

/// The unsent messages (neither Sent nor Received) of the folder's messages as the DOS rules
/// find them, of the destinations selected, in order; none, said, when the folder cannot be
/// read. A file attach's files are counted; the bytes of those it names by a plain name (see
/// names_file_beside) that stand in the folder as regular files, never through a link.
std::optional<std::vector<StoredWaiting>> list_folder(const Platform& platform, Output& out,
                                                      const NetmailFolder& folder,
                                                      const ListSelection& selection);

}  // namespace novra
