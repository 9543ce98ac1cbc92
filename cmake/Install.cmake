# Installation: the libraries with their headers, a CMake package and
# pkg-config files, and the R host file.  The Python package is installed
# with pip (hosts/python), from the libraries of a build or of this tree.
#
#   <prefix>/include/lib_kzrv.h
#   <prefix>/<libdir>/lib_kZRV.so               (bin/lib_kZRV.dll on Windows)
#   <prefix>/<libdir>/cmake/kzrv/kzrvConfig.cmake  find_package(kzrv): kzrv::<target>
#   <prefix>/<libdir>/pkgconfig/lib_kzrv.pc        one .pc file per library
#   <prefix>/share/kzrv/R/kzrv.R
#   <prefix>/share/kzrv/fortran/kzrv_library.f90
#
# Each library is installed by one call of kzrv_install_library, placed
# after the target is defined:
#   kzrv_install_library(lib_kZRV HEADER include/lib_kzrv.h PKGCONFIG lib_kzrv
#                        DESCRIPTION "...")
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KZRV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kzrv CACHE STRING
    "Where find_package(kzrv) finds the package, relative to the prefix")
set(KZRV_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig CACHE STRING
    "Where the pkg-config files go, relative to the prefix")
set(KZRV_INSTALL_RDIR ${CMAKE_INSTALL_DATADIR}/kzrv/R CACHE STRING
    "Where kzrv.R goes, relative to the prefix")

# The pkg-config files find the prefix from their own location, so an
# installed tree may be moved as a whole.
file(RELATIVE_PATH _kzrv_pc_to_prefix "/prefix/${KZRV_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" _kzrv_pc_to_prefix "${_kzrv_pc_to_prefix}")
set(KZRV_PC_PREFIX "\${pcfiledir}/${_kzrv_pc_to_prefix}")

function(kzrv_install_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;PKGCONFIG;DESCRIPTION" "")
  if(NOT arg_HEADER OR NOT arg_PKGCONFIG)
    message(FATAL_ERROR "kzrv_install_library(${target}): HEADER and PKGCONFIG are required")
  endif()
  install(TARGETS ${target} EXPORT kzrvTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/${arg_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

  # The linker name: -l<name> finds lib<name>.so, so lib_kZRV links as -l_kZRV.
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  get_target_property(prefix ${target} PREFIX)
  if(prefix STREQUAL "" OR prefix MATCHES "NOTFOUND")
    string(REGEX REPLACE "^lib" "" link_name "${output_name}")
  else()
    set(link_name "${output_name}")
  endif()
  set(KZRV_PC_NAME ${arg_PKGCONFIG})
  set(KZRV_PC_DESCRIPTION "${arg_DESCRIPTION}")
  set(KZRV_PC_LINK_NAME ${link_name})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kzrv.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${arg_PKGCONFIG}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${arg_PKGCONFIG}.pc
          DESTINATION ${KZRV_INSTALL_PKGCONFIGDIR})
endfunction()

# kzrv_install_program(target): an executable installed into bin/, which
# finds the project's libraries through a run path fixed when it is linked,
# the same in the build tree and installed: $ORIGIN/<bin to lib> for the
# installed libraries, $ORIGIN/<its build directory to the project's> for
# those of the build tree (every shared library of the project is built in
# the top build directory).  CMake's default, a build-tree path rewritten at
# install time, ends the build-tree path with a separator to reserve room,
# and an empty element of a run path is the current directory: a
# libgcc_s.so.1 planted there would be loaded.  Every element here is tied
# to the program's own location; the installed copy is then cut to its
# first element in place (shortening needs no room).
function(kzrv_install_program target)
  file(RELATIVE_PATH to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  file(RELATIVE_PATH to_built ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR})
  string(REGEX REPLACE "/$" "" installed "$ORIGIN/${to_lib}")
  string(REGEX REPLACE "/$" "" built "$ORIGIN/${to_built}")
  set(run_path "${installed}")
  if(NOT built STREQUAL installed)
    string(APPEND run_path ":${built}")
  endif()
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                                             INSTALL_RPATH "${run_path}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT run_path STREQUAL installed)
    install(CODE "file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                               OLD_RPATH \"${run_path}\" NEW_RPATH \"${installed}\")")
  endif()
endfunction()

# The package: every target installed above, as kzrv::<target>, and each
# target name usable as a component: find_package(kzrv COMPONENTS libkzrv).
install(EXPORT kzrvTargets NAMESPACE kzrv:: DESTINATION ${KZRV_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kzrvConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kzrvConfig.cmake
                              INSTALL_DESTINATION ${KZRV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kzrvConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kzrvConfig.cmake
              ${PROJECT_BINARY_DIR}/kzrvConfigVersion.cmake
        DESTINATION ${KZRV_INSTALL_CMAKEDIR})

# The R host file.  Its installed copy names the installed libraries, so a
# host finds them without being told where they are: the file names are filled
# in at install time, which honours `cmake --install --prefix`.
set(_kzrv_lib_file $<TARGET_FILE_NAME:lib_kZRV>)
set(_kzrv_reentrant_file $<TARGET_FILE_NAME:libkzrv>)
if(WIN32)
  set(_kzrv_lib_dir ${CMAKE_INSTALL_BINDIR})
else()
  set(_kzrv_lib_dir ${CMAKE_INSTALL_LIBDIR})
endif()
# Installs of one build tree into several prefixes may run at once (the
# tests install it twice), so each prefix stages its copy in a folder of
# its own.
set(_kzrv_stage ${PROJECT_BINARY_DIR}/install-stage)
install(CODE "
  set(KZRV_LIBRARY_FILE \"\${CMAKE_INSTALL_PREFIX}/${_kzrv_lib_dir}/${_kzrv_lib_file}\")
  set(KZRV_REENTRANT_FILE \"\${CMAKE_INSTALL_PREFIX}/${_kzrv_lib_dir}/${_kzrv_reentrant_file}\")
  set(KZRV_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  string(MD5 _kzrv_prefix_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(KZRV_STAGE_DIR \"${_kzrv_stage}/\${_kzrv_prefix_key}\")
  set(KZRV_R_DESTINATION \"${KZRV_INSTALL_RDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/StageHosts.cmake\")")
install(FILES ${PROJECT_SOURCE_DIR}/hosts/fortran/kzrv_library.f90
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kzrv/fortran)
