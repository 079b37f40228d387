// The DateTime field of a stored FTS-0001 message (offset 144, 20 bytes): when its writer says it
// was written, on the writer's own clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace novra {

inline constexpr std::size_t kDateTimeOffset = 144;
inline constexpr std::size_t kDateTimeSize = 20;

/// The date and time the header's DateTime field holds, as seconds since 1970 of that civil
/// time (no zone: the field tells none). FTS-0001 writes "DD Mmm YY  HH:MM:SS"; SEAdog wrote
/// "Www DD Mmm YY HH:MM". A two-digit year is 1980-2079, the years FidoNet has mail in. None
/// for a field that holds neither.
std::optional<int64_t> date_written(std::string_view header);

}  // namespace novra
