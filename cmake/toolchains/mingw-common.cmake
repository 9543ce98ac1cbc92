# Cross-building lib_kZRV.dll with Debian's MinGW-w64 toolchains.  Included
# by the per-architecture files, which set KZRV_MINGW_TRIPLE first.
#
# The "-win32" thread-model compilers are used on purpose: the "-posix" ones
# make libstdc++ depend on libwinpthread-1.dll, and the DLL must depend on
# nothing beyond the Windows system DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KZRV_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${KZRV_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${KZRV_MINGW_TRIPLE}-windres)
find_program(CMAKE_OBJDUMP ${KZRV_MINGW_TRIPLE}-objdump REQUIRED)
find_program(CMAKE_NM ${KZRV_MINGW_TRIPLE}-nm REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KZRV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built here run under Wine (tests/c_host).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
