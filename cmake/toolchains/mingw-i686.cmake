# 32-bit Windows.  Doubles are computed in SSE2 registers, not on the x87
# stack, so every intermediate result is rounded to double exactly as in the
# x86_64 and Linux builds.  Routines use the C calling convention (cdecl),
# the compiler's default; the .def file exports their undecorated names.
#
# Build optimised (the presets use Release): then sqrt is the SSE2
# instruction, correctly rounded.  Unoptimised code calls MinGW's library
# sqrt, which works on the x87 stack and rounds twice, about once in 4000
# calls a last-bit difference.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KZRV_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
