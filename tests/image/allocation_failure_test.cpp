// A bank that cannot be allocated ends the program with "fail to allocate memory!" in both
// readers, and the error exit releases what the reader had allocated.
#include <gtest/gtest.h>

#include "platform/heap.hpp"
#include "tests/image/image_fixture.hpp"

namespace km7::test {
namespace {

TEST_F(ImageTest, AllocationFailureReleasesWhatWasAllocated) {
    for (bool hex : {true, false}) {
        for (int failing : {1, 2}) {
            SCOPED_TRACE(::testing::Message()
                         << (hex ? "HEX" : "binary") << ", allocation " << failing << " fails");
            Open(WriteFile(hex ? ":00000001FF" : std::string(70000, 'b')), hex);
            HeapInjectFailure(failing);
            EXPECT_EQ(Read().exitStatus, kExitAlloc);
            ExpectReleased(true);
            HeapClearFailure();
        }
    }
}

}  // namespace
}  // namespace km7::test
