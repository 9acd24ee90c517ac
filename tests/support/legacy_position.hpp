// The legacy position a test points the drive link at, by its command block and drive select.
#pragma once

#include <gtest/gtest.h>

#include "platform/ide_channel.hpp"

namespace km7::test {

inline DrivePosition LegacyPosition(WORD wCmd, BYTE bMSSel) {
    for (const DrivePosition& position : kLegacyPositions) {
        if (position.channel.ports.wCmd == wCmd && position._bMSSel == bMSSel) {
            return position;
        }
    }
    ADD_FAILURE() << "no legacy position at " << std::hex << wCmd << " select " << +bMSSel;
    return kLegacyPositions[0];
}

}  // namespace km7::test
