// What every listing shows alike: its columns padded for people, ages and times as texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace novra {

/// "2026-12-25 00:32 UTC".
std::string utc_text(int64_t seconds);
/// An age for people: "3d04h", "5h12m", "42m", "30s" (a negative one as 0s).
std::string age_text(int64_t seconds);
/// A column of `width` and the blank after it, the text on the right for numbers; a text as
/// wide or wider keeps all of its bytes.
std::string padded(std::string text, std::size_t width, bool right);

}  // namespace novra
