# Finds Arb (ball arithmetic) and FLINT, which it is built on.
#
#   Arb_FOUND, Arb::Arb (imported target: the Arb and FLINT libraries and
#   the directories of their headers).
#
# Debian ships Arb as libflint-arb (headers in /usr/include, the library
# libflint-arb.so) and FLINT's headers under /usr/include/flint; an Arb
# built from its sources installs libarb and may put its headers under
# include/flint or include/arb.
include(FindPackageHandleStandardArgs)

find_path(Arb_INCLUDE_DIR NAMES arb.h PATH_SUFFIXES flint arb)
find_path(Arb_FLINT_INCLUDE_DIR NAMES flint/flint.h)
find_library(Arb_LIBRARY NAMES flint-arb arb)
find_library(Arb_FLINT_LIBRARY NAMES flint)

find_package_handle_standard_args(Arb REQUIRED_VARS Arb_LIBRARY Arb_INCLUDE_DIR
                                  Arb_FLINT_LIBRARY Arb_FLINT_INCLUDE_DIR)

if(Arb_FOUND AND NOT TARGET Arb::Arb)
  add_library(Arb::Arb INTERFACE IMPORTED)
  # FLINT's own headers include each other as "flint.h" as well as "flint/flint.h".
  set_target_properties(Arb::Arb PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${Arb_INCLUDE_DIR};${Arb_FLINT_INCLUDE_DIR};${Arb_FLINT_INCLUDE_DIR}/flint"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${Arb_INCLUDE_DIR};${Arb_FLINT_INCLUDE_DIR};${Arb_FLINT_INCLUDE_DIR}/flint"
    INTERFACE_LINK_LIBRARIES "${Arb_LIBRARY};${Arb_FLINT_LIBRARY}")
endif()
mark_as_advanced(Arb_INCLUDE_DIR Arb_FLINT_INCLUDE_DIR Arb_LIBRARY Arb_FLINT_LIBRARY)
