# Builds the web page with the web preset (build/web/site), configuring it first: the browser
# tests' fixture. A build folder CMake refuses (made by another generator, or for another source
# folder) is started afresh.
#   cmake -DSOURCE=<source tree> -P build_site.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --preset web WORKING_DIRECTORY ${SOURCE}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message("starting build/web afresh")
  file(REMOVE_RECURSE ${SOURCE}/build/web)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset web WORKING_DIRECTORY ${SOURCE}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --preset web failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset web WORKING_DIRECTORY ${SOURCE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the web build failed")
endif()
