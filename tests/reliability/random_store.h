// Random JAM bases and outbounds, and command lines for them: messages and nodes at the
// addresses an operator names, with every attribute and flavour, zones, points, holes, deleted
// and broken headers, broken packets, flags of other programs and of a NOVRA that died, merges
// and names in any case.
// The choices come from a seed, through the same Choices as the folder store's random cases.
#pragma once

#include <string>
#include <vector>

#include "reliability/random_case.h"
#include "support/jam_base.h"
#include "support/memory_file_system.h"

namespace novra {

struct StoreCase {
  /// The options that name the store, other options, and the DOS command line; no --dry-run.
  std::vector<std::string> args;
  /// The command line and the store, for a failure message.
  std::string description;
};

/// A JAM base at "netmail" in `files` (empty on entry); `base` is the base as built, where its
/// headers are.
StoreCase make_random_jam_case(Choices& choices, MemoryFileSystem& files, JamBase& base);

/// An outbound at "outb", with other zones' folders beside it and point folders in them. The
/// packets' messages are texts "m<N>\r", each once in the whole outbound.
StoreCase make_random_outbound_case(Choices& choices, MemoryFileSystem& files);

/// The DOS command line: addresses with and without zones and points, patterns, bare nodes, a
/// few that name nothing, and switches.
std::vector<std::string> random_store_command_line(Choices& choices);

}  // namespace novra
