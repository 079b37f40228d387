// What tests of the outbound look for in its files: how often a message or a flow line is in a
// file's bytes, and whether the mailer sends a file at all (its name is an outbound name; a
// hidden `.novra` file, a claimed flag or a private temporary file is none).
#pragma once

#include <string>

namespace novra {

/// How often `text` is in `bytes`, overlapping ones counted too.
int occurrences(const std::string& bytes, const std::string& text);

/// Whether the file at `path` has an outbound name, judged by its last part: one the mailer
/// would take for a node's packet, flow file or flag.
bool sendable(const std::string& path);

}  // namespace novra
