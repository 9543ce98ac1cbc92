# The manual page of a command-line program, made from its own help by
# help2man at build time and installed under share/man/man1:
#
#   kzrv_add_man_page(kzrv)     # after add_executable(kzrv ...)
#
# The page's NAME line is the first line of `<program> --help`; its
# COMMANDS section holds `<program> help <command>` for each command that
# the help lists under "Subcommands:", so the page says everything the
# help says.  Without help2man (Debian: help2man), or when cross-compiling
# (the program cannot run here), no page is made and the build says so
# once.
#
# Run as a script (cmake -P) it writes one page:
#   -DPROGRAM=<binary> -DHELP2MAN=<help2man> -DOUTPUT=<page.1> -DWORK=<dir>
include_guard(GLOBAL)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE usage RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${PROGRAM} --help failed: ${failed}")
  endif()
  string(REGEX MATCH "^[^\n]*" name "${usage}")
  string(REGEX REPLACE "[.]$" "" name "${name}")
  # The commands: the first word of each line indented by two under
  # "Subcommands:".
  string(REGEX MATCH "Subcommands:\n(.*)" listing "${usage}")
  string(REGEX MATCHALL "(^|\n)  [a-z][a-z0-9-]*" commands "${CMAKE_MATCH_1}")
  set(include "[COMMANDS]\n")
  foreach(line IN LISTS commands)
    string(STRIP "${line}" command)
    if(command STREQUAL "help")
      continue()
    endif()
    execute_process(COMMAND ${PROGRAM} help ${command} OUTPUT_VARIABLE text
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${PROGRAM} help ${command} failed: ${failed}")
    endif()
    # help2man's include files are roff: a literal block per command.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(APPEND include ".SS ${command}\n.nf\n${text}.fi\n")
  endforeach()
  file(WRITE ${WORK}/commands.h2m "${include}")
  execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                          "--name=${name}" --include=${WORK}/commands.h2m
                          --output=${OUTPUT} ${PROGRAM}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "help2man failed for ${PROGRAM}: ${failed}")
  endif()
  return()
endif()

include(GNUInstallDirs)
find_program(KZRV_HELP2MAN help2man)

function(kzrv_add_man_page target)
  if(CMAKE_CROSSCOMPILING OR NOT KZRV_HELP2MAN)
    message(STATUS "Manual page of ${target}: not made (needs help2man and a native build)")
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}-man)
  file(MAKE_DIRECTORY ${work})
  add_custom_command(OUTPUT ${page}
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}>
                             -DHELP2MAN=${KZRV_HELP2MAN} -DOUTPUT=${page} -DWORK=${work}
                             -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                     DEPENDS ${target} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                     COMMENT "Manual page ${target}.1 from ${target} --help" VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
