# Builds the .debs from BUILD_DIR into SCRATCH, runs lintian on each (no error may remain), then
# unpacks them and runs what they hold: the program headless, the example path swept and drawn
# by the renderer, the Python module's import, and the consumer example against the library's
# and the -dev package's files alone; the web page's files.
#   cmake -DBUILD_DIR=<build> -DSCRATCH=<folder> -DLINTIAN=<lintian> -DLIBDIR=<library folder>
#         [-DPYTHON=<python3>] [-DWEB=ON] [-DCONSUMER_CHECK=<check_consumer.cmake>
#         -DSOURCE=<consumer> -DCXX=<c++> -DPKG_CONFIG=<pkg-config>] -P check_package.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()
set(names torus-silhouette libtorus-silhouette1 libtorus-silhouette-dev)
if(PYTHON)
  list(APPEND names python3-torus-silhouette)
endif()
if(WEB)
  list(APPEND names torus-silhouette-web)
endif()
foreach(name IN LISTS names)
  file(GLOB deb_${name} "${SCRATCH}/${name}_*.deb")
  if(NOT deb_${name})
    message(FATAL_ERROR "cpack made no package ${name}")
  endif()
  execute_process(COMMAND "${LINTIAN}" --fail-on error --display-info "${deb_${name}}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE tags)
  message("lintian on ${name}:\n${tags}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian found errors in ${name}")
  endif()
  execute_process(COMMAND dpkg-deb -f "${deb_${name}}" Depends OUTPUT_VARIABLE depends_${name})
  message("${name} depends on: ${depends_${name}}")
endforeach()

# The program's package needs the library's and nothing of Python; the module's needs both.
if(NOT depends_torus-silhouette MATCHES "libtorus-silhouette1 \\(= " OR
   depends_torus-silhouette MATCHES "python")
  message(FATAL_ERROR "the program's package depends on: ${depends_torus-silhouette}")
endif()
if(PYTHON AND NOT depends_python3-torus-silhouette MATCHES
              "libtorus-silhouette1 \\(= .*python3 \\(>= .*python3-numpy")
  message(FATAL_ERROR "the module's package depends on: ${depends_python3-torus-silhouette}")
endif()

function(unpack root)
  foreach(name IN LISTS ARGN)
    execute_process(COMMAND dpkg-deb -x "${deb_${name}}" "${root}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb -x ${name} failed")
    endif()
  endforeach()
endfunction()

set(root "${SCRATCH}/root")
unpack("${root}" ${names})
execute_process(COMMAND "${root}/usr/bin/torus-silhouette" --headless --decimal-separator .
                        --set TextAngle=30 --press Command1
                RESULT_VARIABLE status OUTPUT_VARIABLE document ERROR_VARIABLE why)
if(NOT status EQUAL 0 OR NOT document MATCHES "\"PInter\\(1\\)\": \"3.504\"")
  message(FATAL_ERROR "the unpacked program does not run: ${document}${why}")
endif()
# The example path the package carries, swept by the unpacked program and drawn by its renderer.
set(example "${root}/usr/share/doc/torus-silhouette/examples/five_axis.cl")
execute_process(COMMAND "${root}/usr/bin/torus-silhouette" sweep "${example}" --flute-length 4
                        -o "${SCRATCH}/swept.ply"
                RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the unpacked program does not sweep ${example}: ${why}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        "${root}/usr/bin/torus-silhouette-render" "${SCRATCH}/swept.ply"
                        "${SCRATCH}/swept.png"
                RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0 OR NOT EXISTS "${SCRATCH}/swept.png")
  message(FATAL_ERROR "the unpacked renderer does not draw the swept surface: ${why}")
endif()
if(NOT EXISTS "${root}/usr/share/man/man1/torus-silhouette-render.1.gz")
  message(FATAL_ERROR "the renderer's man page is not in the package")
endif()
if(PYTHON)
  set(site "${root}/usr/lib/python3/dist-packages")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${site}"
                          "LD_LIBRARY_PATH=${root}/usr/${LIBDIR}" "${PYTHON}" -c
                          "import torus_silhouette as t; print(t.__file__, t.angles(4.876).degrees)"
                  RESULT_VARIABLE status OUTPUT_VARIABLE where ERROR_VARIABLE why)
  if(NOT status EQUAL 0 OR NOT where MATCHES "^${site}/torus_silhouette/")
    message(FATAL_ERROR "the unpacked module does not import: ${where}${why}")
  endif()
endif()

# The library and its -dev files alone, as a C++ developer installs them.
set(dev_root "${SCRATCH}/dev-root")
unpack("${dev_root}" libtorus-silhouette1 libtorus-silhouette-dev)
if(CONSUMER_CHECK)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DPREFIX=${dev_root}/usr" "-DLIBDIR=${LIBDIR}"
                          "-DSOURCE=${SOURCE}" "-DSCRATCH=${SCRATCH}/consumer"
                          "-DPROGRAM=${root}/usr/bin/torus-silhouette" "-DCXX=${CXX}"
                          "-DPKG_CONFIG=${PKG_CONFIG}" -P "${CONSUMER_CHECK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the consumer does not build on the unpacked packages")
  endif()
endif()
if(DOCS AND NOT EXISTS "${dev_root}/usr/share/doc/libtorus-silhouette-dev/html/index.html")
  message(FATAL_ERROR "the -dev package holds no API reference")
endif()

# The web page's package: the page and its WebAssembly module where a static server finds them.
if(WEB)
  set(web "${root}/usr/share/torus-silhouette/web")
  foreach(file index.html page.js page.css service-worker.js illustration.png
               torus-silhouette.js torus-silhouette.wasm)
    if(NOT EXISTS "${web}/${file}")
      message(FATAL_ERROR "the web package holds no ${file}")
    endif()
  endforeach()
  file(READ "${web}/torus-silhouette.wasm" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "0061736d")
    message(FATAL_ERROR "the web package's module is no WebAssembly: ${magic}")
  endif()
  execute_process(COMMAND dpkg-deb -f "${deb_torus-silhouette-web}" Architecture
                  OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT arch STREQUAL "all")
    message(FATAL_ERROR "the web package is for ${arch}, not all")
  endif()
endif()
