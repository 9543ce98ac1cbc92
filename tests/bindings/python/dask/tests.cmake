# kzrv.dask on a LocalCluster of worker processes, and the README's Dask
# example, for the interpreter ${py} of the loop in ../CMakeLists.txt (its
# virtual environment ${venv}, fixture kzrv_python${suffix}).  Needs Dask
# and pandas (python3-dask, python3-distributed, python3-pandas); a
# sanitized build leaves them out (a cluster of interpreters behind the
# sanitizer runtimes tests the interpreters, not the library).
execute_process(COMMAND ${py} -c "import dask.dataframe, distributed, pandas"
                RESULT_VARIABLE no_dask OUTPUT_QUIET ERROR_QUIET)
if(no_dask EQUAL 0 AND NOT KZRV_SANITIZE)
  set(dask_tests ${CMAKE_CURRENT_LIST_DIR})
  set(dask_env "PYTHONPATH=${dask_tests}:${tests}" "PYTHONDONTWRITEBYTECODE=1")
  add_test(NAME python_dask${suffix}
           COMMAND ${venv}/bin/python -m unittest -v test_dask WORKING_DIRECTORY ${dask_tests})
  set_tests_properties(python_dask${suffix} PROPERTIES
                       ENVIRONMENT "${dask_env}" ENVIRONMENT_MODIFICATION "${unset}"
                       FIXTURES_REQUIRED kzrv_python${suffix} TIMEOUT 1200 PROCESSORS 4)
  add_test(NAME docs_example_dask${suffix}
           COMMAND ${venv}/bin/python ${PROJECT_SOURCE_DIR}/tests/readme/run_examples.py
                   ${PROJECT_SOURCE_DIR}/docs/start/dask.rst dask ${PROJECT_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR}/export/symbols.list)
  set_tests_properties(docs_example_dask${suffix} PROPERTIES
                       ENVIRONMENT "PATH=${venv}/bin:$ENV{PATH};PYTHONDONTWRITEBYTECODE=1"
                       ENVIRONMENT_MODIFICATION "${unset}"
                       FIXTURES_REQUIRED kzrv_python${suffix} TIMEOUT 1200 PROCESSORS 2)
  # One table of sets and one of tolerances through the command line,
  # Python, Dask and, with the R package checked (fixture kzrv_r_package),
  # R: the same fields, statuses, codes, numbers and refusals; the certified
  # scan's items too where libkzrv_certified is built.
  if(TARGET kzrv AND NOT TEST cross_surface)
    set(cross_args --kzrv $<TARGET_FILE:kzrv> --dask)
    set(cross_fixtures kzrv_python${suffix})
    # (libkzrv_certified is defined after the tests: asked at generation)
    list(APPEND cross_args --certified=$<IF:$<TARGET_EXISTS:libkzrv_certified>,yes,no>)
    if(KZRV_R_PACKAGE_LIBRARY)
      list(APPEND cross_args --rscript ${KZRV_RSCRIPT} --r-lib ${KZRV_R_PACKAGE_LIBRARY})
      list(APPEND cross_fixtures kzrv_r_package)
    endif()
    add_test(NAME cross_surface
             COMMAND ${venv}/bin/python ${PROJECT_SOURCE_DIR}/tests/cross_surface/compare.py
                     ${cross_args} ${PROJECT_SOURCE_DIR}/tests/cross_surface/sets.csv)
    set_tests_properties(cross_surface PROPERTIES
                         ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" ENVIRONMENT_MODIFICATION "${unset}"
                         FIXTURES_REQUIRED "${cross_fixtures}" TIMEOUT 600)
  endif()
elseif(NOT KZRV_SANITIZE AND NOT no_dask EQUAL 0)
  message(STATUS "${py} has no dask.distributed or pandas: the Dask tests are left out "
                 "(install python3-dask python3-distributed python3-pandas)")
endif()
