// DOS name rules: the 8.3 form, and wildcard matching as DOS does it on directory entries.
#include "dos/dos_names.h"

#include <array>

#include "base/text.h"

namespace novra {
namespace {

// Bytes a DOS short name may hold: no blank or control byte, none of " * + , / : ; < = > ? [ \ ] |
// and no second dot.
constexpr auto kNameBytes = [] {
  std::array<bool, 256> ok{};
  // Starting at 33 leaves the control bytes and the blank refused; 127 is refused too, and bytes
  // from 128 up are allowed.
  for (int c = 33; c < 256; ++c) ok[c] = c != 127;
  // The cast matters where char is signed: a byte above 127 would otherwise give a negative index.
  for (const char c : std::string_view("\"*+,/:;<=>?[\\]|.")) ok[static_cast<unsigned char>(c)] = false;
  return ok;
}();

bool is_name_byte(char c) { return kNameBytes[static_cast<unsigned char>(c)]; }

bool all_name_bytes(std::string_view part) {
  for (char c : part) {
    if (!is_name_byte(c)) return false;
  }
  return true;
}

// A directory entry keeps 8 name and 3 extension bytes, blank-padded; matching works on that.
std::array<char, 11> entry_form(std::string_view short_name) {
  std::array<char, 11> form;
  form.fill(' ');
  const std::size_t dot = short_name.find('.');
  // Without a dot, substr takes the whole text as the name and the extension stays blank.
  const std::string_view name = short_name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : short_name.substr(dot + 1);
  // Bytes past the eighth are dropped, as are those past the third of the extension: "ab.c"
  // becomes "AB", six blanks, "C" and two blanks.
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) form[i] = upper_ascii(name[i]);
  for (std::size_t i = 0; i < ext.size() && i < 3; ++i) form[8 + i] = upper_ascii(ext[i]);
  return form;
}

void fill_part(std::string& form, std::size_t at, std::size_t width, std::string_view part) {
  for (std::size_t i = 0; i < width; ++i) {
    // A short part leaves the caller's blank padding in place.
    if (i >= part.size()) break;
    if (part[i] == '*') {
      for (std::size_t j = i; j < width; ++j) form[at + j] = '?';
      return;
    }
    form[at + i] = upper_ascii(part[i]);
  }
}

}  // namespace

std::string platform_path(std::string_view dos_name) {
  std::string path(dos_name.substr(0, dos_name.find('\0')));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool is_dos_short_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  // The dot's position is also the length of the base, so these tests hold it to 1 to 8 bytes; a
  // name without a dot is refused.
  if (dot == std::string_view::npos || dot == 0 || dot > 8) return false;
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 3) return false;
  // The dot is not a name byte, so a second one, as in "A.B.C", fails here.
  return all_name_bytes(base) && all_name_bytes(ext);
}

std::string wildcard_form(std::string_view pattern) {
  std::string form(11, ' ');
  const std::size_t dot = pattern.find('.');
  fill_part(form, 0, 8, pattern.substr(0, dot));
  if (dot != std::string_view::npos) fill_part(form, 8, 3, pattern.substr(dot + 1));
  return form;
}

bool matches_wildcard(std::string_view form, std::string_view short_name) {
  const std::array<char, 11> entry = entry_form(short_name);
  // The form must hold at least 11 bytes. Both sides are upper-cased beforehand, so a plain byte
  // comparison is enough.
  for (std::size_t i = 0; i < 11; ++i) {
    if (form[i] != '?' && form[i] != entry[i]) return false;
  }
  return true;
}

}  // namespace novra
