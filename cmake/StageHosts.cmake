# Run at install time (from Install.cmake): writes the installed copies of
# the host files that name the installed library.
#   KZRV_LIBRARY_FILE  the library's path under the install prefix
#   KZRV_SOURCE_DIR    the source tree
#   KZRV_STAGE_DIR     where the copies are written before they are installed
file(READ "${KZRV_SOURCE_DIR}/hosts/r/kzrv.R" text)
set(default_line "kzrv_installed_library <- \"\"")
string(FIND "${text}" "${default_line}" at)
if(at LESS 0)
  message(FATAL_ERROR "hosts/r/kzrv.R has no line '${default_line}'")
endif()
string(REPLACE "${default_line}" "kzrv_installed_library <- \"${KZRV_LIBRARY_FILE}\""
       text "${text}")
file(WRITE "${KZRV_STAGE_DIR}/R/kzrv.R" "${text}")
file(WRITE "${KZRV_STAGE_DIR}/python/_installed.py"
     "# Written by the installation: the library installed with this package.\nLIBRARY = r\"${KZRV_LIBRARY_FILE}\"\n")
