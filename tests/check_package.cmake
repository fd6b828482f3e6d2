# Builds the .deb from BUILD_DIR into SCRATCH, runs lintian on it (no error may remain), then
# unpacks it and runs what it holds: the program headless, and the Python module's import.
#   cmake -DBUILD_DIR=<build> -DSCRATCH=<folder> -DLINTIAN=<lintian> [-DPYTHON=<python3>]
#         -P check_package.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB deb "${SCRATCH}/*.deb")
if(NOT status EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()

execute_process(COMMAND "${LINTIAN}" --fail-on error --display-info "${deb}"
                RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE tags)
message("lintian:\n${tags}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian found errors")
endif()
execute_process(COMMAND dpkg-deb -f "${deb}" Depends OUTPUT_VARIABLE depends)
message("Depends: ${depends}")

set(root "${SCRATCH}/root")
execute_process(COMMAND dpkg-deb -x "${deb}" "${root}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
execute_process(COMMAND "${root}/usr/bin/torus-silhouette" --headless --decimal-separator .
                        --set TextAngle=30 --press Command1
                RESULT_VARIABLE status OUTPUT_VARIABLE document ERROR_VARIABLE why)
if(NOT status EQUAL 0 OR NOT document MATCHES "\"PInter\\(1\\)\": \"3.504\"")
  message(FATAL_ERROR "the unpacked program does not run: ${document}${why}")
endif()
if(PYTHON)
  set(site "${root}/usr/lib/python3/dist-packages")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${site}" "${PYTHON}" -c
                          "import torus_silhouette as t; print(t.__file__, t.angles(4.876).degrees)"
                  RESULT_VARIABLE status OUTPUT_VARIABLE where ERROR_VARIABLE why)
  if(NOT status EQUAL 0 OR NOT where MATCHES "^${site}/torus_silhouette/")
    message(FATAL_ERROR "the unpacked module does not import: ${where}${why}")
  endif()
endif()
