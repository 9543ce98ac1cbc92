# The manual page of the command line, written by the program itself from
# its option table (`kzrv help --man`: NAME, SYNOPSIS, a DESCRIPTION of
# each command with its options, INPUT, OUTPUT COLUMNS, EXIT STATUS,
# EXAMPLES, SEE ALSO) at build time and installed under share/man/man1:
#
#   kzrv_add_man_page(kzrv)     # after add_executable(kzrv ...)
#
# When cross-compiling (the program cannot run here) no page is made and
# the build says so once.
#
# Run as a script (cmake -P) it writes one page:
#   -DPROGRAM=<binary> -DOUTPUT=<page.1>
include_guard(GLOBAL)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  execute_process(COMMAND ${PROGRAM} help --man OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} help --man failed: ${failed}")
  endif()
  return()
endif()

include(GNUInstallDirs)

function(kzrv_add_man_page target)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "Manual page of ${target}: not made (needs a native build)")
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUTPUT=${page}
                             -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                     DEPENDS ${target} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                     COMMENT "Manual page ${target}.1 from ${target} help --man" VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
