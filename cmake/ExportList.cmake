# Reads the single list of exported names and writes, from it, the ELF
# version script, the Windows module-definition file and a plain list of
# the names that the built library must export (for the export test).
#
# List format, one symbol a line:   <func|data> <name> [pending]
# "pending" marks a name whose routine is not built yet; it is left out of
# every generated file.  Blank lines and lines starting with # are ignored.
# kzrv_read_export_list(LIST FUNCS DATA [PENDING VAR]) gives the built
# routine and data names, and with PENDING the marked ones.
function(kzrv_read_export_list list_file out_funcs out_data)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "PENDING" "")
  file(STRINGS ${list_file} lines)
  set(funcs)
  set(data)
  set(pending)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields nfields)
    list(GET fields 0 kind)
    list(GET fields 1 name)
    if(NOT kind MATCHES "^(func|data)$")
      message(FATAL_ERROR "${list_file}: unknown kind '${kind}' on ${name}")
    endif()
    if(nfields GREATER 2)
      list(GET fields 2 mark)
      if(NOT mark STREQUAL "pending")
        message(FATAL_ERROR "${list_file}: unknown mark '${mark}' on ${name}")
      endif()
      list(APPEND pending ${name})
    elseif(kind STREQUAL "func")
      list(APPEND funcs ${name})
    else()
      list(APPEND data ${name})
    endif()
  endforeach()
  set(${out_funcs} ${funcs} PARENT_SCOPE)
  set(${out_data} ${data} PARENT_SCOPE)
  if(arg_PENDING)
    set(${arg_PENDING} ${pending} PARENT_SCOPE)
  endif()
endfunction()

# kzrv_generate_export_files(LIST OUT_DIR [LIBRARY]) writes LIBRARY.map,
# LIBRARY.def and exported_names.txt into OUT_DIR (LIBRARY: lib_kZRV).
function(kzrv_generate_export_files list_file out_dir)
  set(library lib_kZRV)
  if(ARGC GREATER 2)
    set(library ${ARGV2})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  kzrv_read_export_list(${list_file} funcs data)

  set(map "{\n  global:\n")
  set(def "LIBRARY ${library}.dll\nEXPORTS\n")
  set(names "")
  foreach(name IN LISTS funcs)
    string(APPEND map "    \"${name}\";\n")
    string(APPEND def "    ${name}\n")
    string(APPEND names "${name}\n")
  endforeach()
  foreach(name IN LISTS data)
    string(APPEND map "    \"${name}\";\n")
    if(name MATCHES "\\.")
      string(APPEND def "    \"${name}\" DATA\n")  # a dotted name must be quoted
    else()
      string(APPEND def "    ${name} DATA\n")
    endif()
    string(APPEND names "${name}\n")
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")

  file(CONFIGURE OUTPUT ${out_dir}/${library}.map CONTENT "${map}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/${library}.def CONTENT "${def}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/exported_names.txt CONTENT "${names}" @ONLY)
endfunction()
