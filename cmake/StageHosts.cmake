# Run at install time (from Install.cmake): writes the installed copy of
# the R host file, which names the installed libraries, and installs it.
#   KZRV_LIBRARY_FILE    lib_kZRV's path under the install prefix
#   KZRV_REENTRANT_FILE  libkzrv's path under the install prefix
#   KZRV_SOURCE_DIR      the source tree
#   KZRV_STAGE_DIR       where the copy is written before it is installed (one
#                        folder per prefix)
#   KZRV_R_DESTINATION   where it is installed, relative to the prefix or absolute
file(READ "${KZRV_SOURCE_DIR}/hosts/r/kzrv.R" text)
foreach(pair "kzrv_installed_library;${KZRV_LIBRARY_FILE}"
             "kzrv_installed_reentrant;${KZRV_REENTRANT_FILE}")
  list(GET pair 0 variable)
  list(GET pair 1 value)
  set(default_line "${variable} <- \"\"")
  string(FIND "${text}" "${default_line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "hosts/r/kzrv.R has no line '${default_line}'")
  endif()
  string(REPLACE "${default_line}" "${variable} <- \"${value}\"" text "${text}")
endforeach()
file(WRITE "${KZRV_STAGE_DIR}/R/kzrv.R" "${text}")
if(NOT IS_ABSOLUTE "${KZRV_R_DESTINATION}")
  set(KZRV_R_DESTINATION "${CMAKE_INSTALL_PREFIX}/${KZRV_R_DESTINATION}")
endif()
file(INSTALL DESTINATION "${KZRV_R_DESTINATION}" TYPE FILE FILES "${KZRV_STAGE_DIR}/R/kzrv.R")
