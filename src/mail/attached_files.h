// The files a file attach names: FTS-0001 and JAM both put them in the message's subject,
// separated by blanks, each a name or a path as its writer spelled it.
#pragma once

#include <string_view>
#include <vector>

namespace novra {

/// The names in a file attach's subject, in their order: the pieces between blanks (spaces and
/// tabs), up to the first NUL.
std::vector<std::string_view> attached_names(std::string_view subject);

/// Whether an attached name is a plain name, one that names a file of the message's own
/// folder: not empty, no folder part (no "/", "\" or a drive's ":"), not "." or "..". Any other
/// name may name any file: whoever may write a message may write its subject.
bool names_file_beside(std::string_view name);

}  // namespace novra
