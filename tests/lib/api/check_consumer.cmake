# Builds docs/examples/consumer against an installed library three ways (find_package,
# pkg-config, a plain compiler command), runs each, and holds what it prints to the program's
# own answers: the headless point command's fields and `angles --height 4.876`.
#   cmake -DPREFIX=<install prefix> -DLIBDIR=<its library folder, relative> -DSOURCE=<consumer>
#         -DSCRATCH=<folder> -DPROGRAM=<torus-silhouette> -DCXX=<c++> -DPKG_CONFIG=<pkg-config>
#         [-DBUILD_DIR=<build>] -P check_consumer.cmake
# With BUILD_DIR, the library's and the -dev files' components are first installed into PREFIX
# from that build, and nothing else.
file(REMOVE_RECURSE "${SCRATCH}")
if(BUILD_DIR)
  file(REMOVE_RECURSE "${PREFIX}")
  foreach(component library dev)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                            --component ${component}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE why)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cmake --install --component ${component} failed: ${why}")
    endif()
  endforeach()
endif()

# What the program says.
execute_process(COMMAND "${PROGRAM}" --headless --decimal-separator . --press Command1
                OUTPUT_VARIABLE document RESULT_VARIABLE status)
string(JSON x GET "${document}" fields "PInter(1)")
string(JSON y GET "${document}" fields "PInter(2)")
string(JSON z GET "${document}" fields "PInter(3)")
execute_process(COMMAND "${PROGRAM}" angles --height 4.876 OUTPUT_VARIABLE angles)
string(STRIP "${angles}" angles)
string(REPLACE "\n" " " angles "${angles}")
set(expected "point ${x} ${y} ${z}\nangles ${angles}\n")
message("the program: ${expected}")

function(check how executable)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${PREFIX}/${LIBDIR}"
                          "${executable}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE why)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the consumer built ${how} printed\n${out}${why}(exit ${status})")
  endif()
  message("built ${how}: the same")
endfunction()

# find_package, as the example's CMakeLists.txt has it.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${SCRATCH}/cmake"
                        "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DCMAKE_CXX_COMPILER=${CXX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${SCRATCH}/cmake"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build with find_package:\n${out}")
endif()
check("with find_package" "${SCRATCH}/cmake/consumer")

# pkg-config; the prefix is where the files are, not the one they were built for.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig"
                        "${PKG_CONFIG}" "--define-variable=prefix=${PREFIX}" --cflags --libs
                        torus-silhouette
                RESULT_VARIABLE status OUTPUT_VARIABLE flags ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find torus-silhouette: ${why}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND "${CXX}" "${SOURCE}/consumer.cpp" ${flags} -o "${SCRATCH}/by-pkg-config"
                RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build with pkg-config's flags ${flags}: ${why}")
endif()
check("with pkg-config" "${SCRATCH}/by-pkg-config")

# A plain compiler command.
execute_process(COMMAND "${CXX}" "-I${PREFIX}/include" "${SOURCE}/consumer.cpp"
                        "-L${PREFIX}/${LIBDIR}" -ltorus-silhouette -o "${SCRATCH}/by-hand"
                RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build by hand: ${why}")
endif()
check("by hand" "${SCRATCH}/by-hand")
