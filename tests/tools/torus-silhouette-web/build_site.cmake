# Builds the web page with the web preset (build/web/site), configuring it first where needed:
# the browser tests' fixture.
#   cmake -DSOURCE=<source tree> -P build_site.cmake
if(NOT EXISTS ${SOURCE}/build/web/CMakeCache.txt)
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
