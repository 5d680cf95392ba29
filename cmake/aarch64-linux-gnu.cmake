# Cross-building for 64-bit ARM Linux (arm64: Raspberry Pi 3, 4 and 5 and other such boards) on
# Debian with its multiarch packages: the compilers of g++-aarch64-linux-gnu and Qt and the
# libraries as their :arm64 packages, beside the host's own (tools/arm64.sh installs them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The arm64 .pc files: the host's pkg-config would find the amd64 libraries (xcb, fontconfig).
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# moc, rcc and uic are the host's, of the same Qt version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# ctest runs the tests through qemu-user; tools/arm64.sh passes the one it fetched.
if(NOT QUORVEL_ARM64_EMULATOR AND DEFINED ENV{QUORVEL_ARM64_EMULATOR})
    set(QUORVEL_ARM64_EMULATOR "$ENV{QUORVEL_ARM64_EMULATOR}")
endif()
set(QUORVEL_ARM64_EMULATOR "${QUORVEL_ARM64_EMULATOR}" CACHE FILEPATH
    "qemu-aarch64 that runs the arm64 programs here (tools/arm64.sh)")
if(QUORVEL_ARM64_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEL_ARM64_EMULATOR}")
endif()

# The package's architecture is the program's, not the build machine's.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
