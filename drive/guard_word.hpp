// The guard word of the vendor upgrade packet. Its value is fixed by the drive's firmware;
// the program takes it as a setting (KM7_GUARD, a hex word), read once by the tool entry
// into the run's request.
#pragma once

#include <optional>

#include "platform/types.hpp"

namespace km7 {

inline constexpr const char* kGuardSetting = "KM7_GUARD";

// "1234", "0x1234" or "0X1234": one to four hex digits. Anything else: empty.
std::optional<WORD> ParseGuardWord(const char* text);

}  // namespace km7
