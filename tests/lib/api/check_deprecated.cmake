# Compiles a program written against 1.0 (deprecated/written_for_1_0.cpp) with the public
# headers: it must compile with every warning on but the deprecations, and each deprecated call
# must warn.
#   cmake -DCXX=<c++> -DSOURCE=<program> -DPUBLIC_INCLUDE=<include/> -DGENERATED_INCLUDE=<the
#         build's, with version.hpp> -P check_deprecated.cmake
set(flags -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic "-I${PUBLIC_INCLUDE}"
          "-I${GENERATED_INCLUDE}")

execute_process(COMMAND "${CXX}" ${flags} -Werror -Wno-deprecated-declarations "${SOURCE}"
                RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a program written against 1.0 no longer compiles cleanly:\n${why}")
endif()

execute_process(COMMAND "${CXX}" ${flags} "${SOURCE}" RESULT_VARIABLE status ERROR_VARIABLE why)
foreach(name "SweepMove" "DefaultSteps")
  if(NOT why MATCHES "${name}[^\n]*is deprecated")
    message(FATAL_ERROR "no deprecation warning for ${name}:\n${why}")
  endif()
endforeach()
message("a program written against 1.0 compiles, its deprecated calls warned")
