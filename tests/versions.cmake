# cmake -DVERSION=<project version> -DSOURCE=<source tree> -P versions.cmake
# The versions that cannot be generated from project(): the Python
# package's (read by pip before anything is built) and the R package's
# DESCRIPTION (read by R CMD build) must be the project's.
file(STRINGS "${SOURCE}/hosts/python/kzrv/_version.py" python REGEX "^__version__ = ")
string(REGEX REPLACE "^__version__ = \"([^\"]*)\".*" "\\1" python "${python}")
file(STRINGS "${SOURCE}/hosts/r/kzrv/DESCRIPTION" r REGEX "^Version:")
string(REGEX REPLACE "^Version: *" "" r "${r}")
foreach(pair IN ITEMS "hosts/python/kzrv/_version.py:${python}" "hosts/r/kzrv/DESCRIPTION:${r}")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 found)
  if(NOT found STREQUAL VERSION)
    message(FATAL_ERROR "${file} says version '${found}', the project ${VERSION}")
  endif()
endforeach()
