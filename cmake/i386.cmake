# 32-bit x86 (i686), the PCs of the drive's era: `make i386` configures build-i386/ with it.
# The host's multilib compiler builds for it; the programs run on the 64-bit build machine too,
# so the whole suite runs there as it does for the 64-bit build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(KM7_STATIC_KM7 ON CACHE BOOL "Link km7 statically")
set(KM7_STATIC_KM7_IMAGE ON CACHE BOOL "Link km7-image statically")
set(KM7_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from the distribution's sources")
