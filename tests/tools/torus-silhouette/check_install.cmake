# Installs into PREFIX and checks that every file a desktop and a C++ developer need is there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(f bin/torus-silhouette share/applications/torus-silhouette.desktop
          include/torus_silhouette/torus_silhouette.hpp
          share/icons/hicolor/scalable/apps/torus-silhouette.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/torus-silhouette.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=torus-silhouette")
  message(FATAL_ERROR "unexpected ${exec}")
endif()
# The Python package, where the interpreter of the prefix finds it.
if(PYTHON_DIR AND NOT EXISTS "${PREFIX}/${PYTHON_DIR}/torus_silhouette/__init__.py")
  message(FATAL_ERROR "not installed: ${PYTHON_DIR}/torus_silhouette")
endif()
if(PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${PREFIX}/${PYTHON_DIR}"
                          "LD_LIBRARY_PATH=${PREFIX}/${LIBDIR}" "${PYTHON}" -c "import torus_silhouette as t; print(t.__file__)"
                  RESULT_VARIABLE status OUTPUT_VARIABLE where ERROR_VARIABLE why)
  if(NOT status EQUAL 0 OR NOT where MATCHES "^${PREFIX}/${PYTHON_DIR}/torus_silhouette/")
    message(FATAL_ERROR "the installed Python package does not import: ${where}${why}")
  endif()
endif()
