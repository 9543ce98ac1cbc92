# The list of exported symbols of a library, one a line, with its C type:
#
#   func <return type> <name>(<argument types>)
#   data <type> <name> [as <name in the header>]
#
# for example
#   func double bivariate_trivariate_normal_MP_bvnd_(const double*, const double*, const double*)
#   data int32_t global_variables_MP_msa
#   data double[14] global_variables_MP_g_pset.data as kzrv_g_pset_data
#
# Types are spelled as in the library's C header; "as" names the header's
# declaration of a symbol whose name is not a C identifier.  Blank lines and
# lines starting with # are ignored.  scripts/export_list.py reads the same
# format for Python.
#
# From the list come the ELF version script, the Windows module-definition
# file, the plain list of names the built library must export (the export
# test), the names as C string literals (the coverage lists of the tests)
# and a C++ file of static_asserts that the header declares every symbol
# with the listed type.
include_guard(GLOBAL)

# kzrv_read_export_list(LIST FUNCS DATA [SIGNATURES VAR]) gives the routine
# and data names; with SIGNATURES, for each name in list order, the
# <name>|<type>|<arguments>|<header name> records (arguments empty for data).
function(kzrv_read_export_list list_file out_funcs out_data)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "SIGNATURES" "")
  file(STRINGS ${list_file} lines)
  set(funcs)
  set(data)
  set(records)
  set(name_re "[A-Za-z_][A-Za-z0-9_]*")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(line MATCHES "^func[ \t]+(.*[ \t*])(${name_re})[ \t]*\\((.*)\\)$")
      string(STRIP "${CMAKE_MATCH_1}" type)
      set(name ${CMAKE_MATCH_2})
      string(STRIP "${CMAKE_MATCH_3}" args)
      list(APPEND funcs ${name})
      list(APPEND records "${name}|${type}|${args}|${name}")
    elseif(line MATCHES "^data[ \t]")
      set(c_name "")
      if(line MATCHES "^(.*[^ \t])[ \t]+as[ \t]+(${name_re})$")
        set(line "${CMAKE_MATCH_1}")
        set(c_name ${CMAKE_MATCH_2})
      endif()
      if(NOT line MATCHES "^data[ \t]+(.*[ \t*])([A-Za-z_][A-Za-z0-9_.]*)$")
        message(FATAL_ERROR "${list_file}: cannot read the line '${line}'")
      endif()
      string(STRIP "${CMAKE_MATCH_1}" type)
      set(name ${CMAKE_MATCH_2})
      if(c_name STREQUAL "")
        if(NOT name MATCHES "^${name_re}$")
          message(FATAL_ERROR "${list_file}: '${name}' is no C identifier: give its header name with 'as'")
        endif()
        set(c_name ${name})
      endif()
      list(APPEND data ${name})
      list(APPEND records "${name}|${type}||${c_name}")
    else()
      message(FATAL_ERROR "${list_file}: cannot read the line '${line}'")
    endif()
  endforeach()
  set(${out_funcs} ${funcs} PARENT_SCOPE)
  set(${out_data} ${data} PARENT_SCOPE)
  if(arg_SIGNATURES)
    set(${arg_SIGNATURES} ${records} PARENT_SCOPE)
  endif()
endfunction()

# kzrv_generate_export_files(LIST OUT_DIR LIBRARY HEADER) writes into OUT_DIR
#   LIBRARY.map              the ELF version script
#   LIBRARY.def              the Windows module-definition file
#   exported_names.txt       one name a line
#   exported_functions.inc   "name", per routine (C string literals)
#   exported_data.inc        "name", per data symbol
#   export_types.cpp         static_asserts of the types against HEADER
function(kzrv_generate_export_files list_file out_dir library header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  kzrv_read_export_list(${list_file} funcs data SIGNATURES records)

  set(map "{\n  global:\n")
  set(def "LIBRARY ${library}.dll\nEXPORTS\n")
  set(names "")
  set(func_literals "")
  set(data_literals "")
  foreach(name IN LISTS funcs)
    string(APPEND map "    \"${name}\";\n")
    string(APPEND def "    ${name}\n")
    string(APPEND names "${name}\n")
    string(APPEND func_literals "\"${name}\",\n")
  endforeach()
  foreach(name IN LISTS data)
    string(APPEND map "    \"${name}\";\n")
    if(name MATCHES "\\.")
      string(APPEND def "    \"${name}\" DATA\n")  # a dotted name must be quoted
    else()
      string(APPEND def "    ${name} DATA\n")
    endif()
    string(APPEND names "${name}\n")
    string(APPEND data_literals "\"${name}\",\n")
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")

  # A data symbol declared under another name is declared for ELF hosts
  # outside the library's own build only; its check follows the header.
  string(CONCAT checks "// Generated from ${list_file}: the declarations of ${header}\n"
                "// have the types of the export list.\n"
                "#include <cstddef>\n#include <cstdint>\n#include <type_traits>\n\n"
                "#include \"${header}\"\n\n")
  foreach(record IN LISTS records)
    string(REPLACE "|" ";" fields "${record}")
    list(GET fields 0 name)
    list(GET fields 1 type)
    list(GET fields 2 args)
    list(GET fields 3 c_name)
    if(name IN_LIST funcs)
      string(APPEND checks "static_assert(std::is_same_v<decltype(&${name}), ${type} (*)(${args})>,\n"
                           "              \"${name}\");\n")
    elseif(c_name STREQUAL name)
      string(APPEND checks "static_assert(std::is_same_v<decltype(${name}), ${type}>, \"${name}\");\n")
    else()
      string(APPEND checks "#if defined(__GNUC__) && defined(__ELF__)\n"
                           "static_assert(std::is_same_v<decltype(${c_name}), ${type}>, \"${name}\");\n"
                           "#endif\n")
    endif()
  endforeach()
  string(APPEND checks "\nint main() { return 0; }\n")

  file(CONFIGURE OUTPUT ${out_dir}/${library}.map CONTENT "${map}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/${library}.def CONTENT "${def}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/exported_names.txt CONTENT "${names}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/exported_functions.inc CONTENT "${func_literals}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/exported_data.inc CONTENT "${data_literals}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/export_types.cpp CONTENT "${checks}" @ONLY)
endfunction()

# kzrv_add_exported_library(TARGET LIST <list> HEADER <header> DIR <dir> SOURCES ...)
# builds the shared library TARGET, named TARGET with no prefix, that
# exports exactly the symbols of <list>: through the generated .def file on
# Windows (with libgcc and libstdc++ linked in, so the DLL needs only the
# system DLLs), through the version script elsewhere, where -z defs also
# refuses undefined symbols (not in sanitizer or fuzz builds, whose
# runtimes provide them at load time).  The generated files go to <dir>.
function(kzrv_add_exported_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIST;HEADER;DIR" "SOURCES")
  set(dir ${arg_DIR})
  kzrv_generate_export_files(${arg_LIST} ${dir} ${target} ${arg_HEADER})

  add_library(${target} SHARED ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
  if(WIN32)
    target_sources(${target} PRIVATE ${dir}/${target}.def)
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
    set_target_properties(${target} PROPERTIES IMPORT_PREFIX "")
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${dir}/${target}.map)
    if(NOT KZRV_SANITIZE AND NOT KZRV_FUZZ AND NOT KZRV_TSAN)
      target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/${target}.map)
  endif()
endfunction()
