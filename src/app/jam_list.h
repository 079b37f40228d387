// The listing of a JAM base: its unsent messages per destination. Read only: .jhr and .jdx are
// opened for reading (.jdt and .jlr not at all), no lock is taken and nothing is written; a
// base whose ModCounter moved during the walk is walked again, as JAM's readers do.
#pragma once

#include <optional>
#include <vector>

#include "app/jam_scan.h"
#include "app/output.h"
#include "app/stored_list.h"
#include "platform/platform.h"

namespace novra {

/// The unsent messages (not SENT, READ or DELETED) of the base, of the destinations selected,
/// in order; none, said, when the base cannot be read. A file attach's files are counted: the
/// names of its subject; the bytes of those named by a plain name (see names_file_beside) that
/// stand in the base's folder as regular files, never through a link.
std::optional<std::vector<StoredWaiting>> list_jam_base(const Platform& platform, Output& out,
                                                        const JamBasePath& base,
                                                        const ListSelection& selection,
                                                        int lock_wait_seconds);

}  // namespace novra
