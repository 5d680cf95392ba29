# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which Qt
# needs for std::thread). The Qt for MinGW is found through QUORVEL_QT_MINGW, which
# tools/windows.sh builds and passes on; its moc, rcc and uic are the host's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_TRIPLET}-windres)

if(NOT QUORVEL_QT_MINGW AND DEFINED ENV{QUORVEL_QT_MINGW})
    set(QUORVEL_QT_MINGW "$ENV{QUORVEL_QT_MINGW}")
endif()
set(QUORVEL_QT_MINGW "${QUORVEL_QT_MINGW}" CACHE PATH "Qt built for MinGW (tools/windows.sh qt)")

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_TRIPLET} ${QUORVEL_QT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# The tests run under Wine; ctest prefixes every test command with it.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
