# 64-bit Windows (SSE2 is the base of the architecture).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(KZRV_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
