// DOS name rules on a platform that has none: 8.3 names, wildcards and paths.
#pragma once

#include <string>
#include <string_view>

namespace novra {

/// The name as the platform takes it: up to the first NUL, each backslash a "/". Nothing is cut:
/// a name longer than DOS allows goes whole, and the platform refuses it or opens that very file.
std::string platform_path(std::string_view dos_name);

/// 1 to 8 name bytes, a dot, 1 to 3 extension bytes; no blank, control byte or one of
/// " * + , / : ; < = > ? [ \ ] | among them.
bool is_dos_short_name(std::string_view name);

/// The pattern in its 11-byte directory-entry form: name and extension padded with blanks, a "*"
/// filling the rest of its part with "?", letters upper-cased.
std::string wildcard_form(std::string_view pattern);

/// Whether a short name matches the 11-byte form of a pattern; "?" matches any byte, the
/// padding blank included, and case is ignored.
bool matches_wildcard(std::string_view form, std::string_view short_name);

}  // namespace novra
