# Compiles each public header alone, as a program that needs one subject includes it: each must
# include what it uses, and compile under C++17 without a warning.
#   cmake -DCXX=<c++> -DPUBLIC_INCLUDE=<include/> -DGENERATED_INCLUDE=<the build's, with
#         version.hpp> -DSCRATCH=<folder> -P check_headers.cmake
file(GLOB headers RELATIVE ${PUBLIC_INCLUDE} ${PUBLIC_INCLUDE}/torus_silhouette/*.hpp)
list(APPEND headers torus_silhouette/version.hpp)
file(MAKE_DIRECTORY "${SCRATCH}")
set(failures 0)
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER "${header}" name)
  file(WRITE "${SCRATCH}/${name}.cpp" "#include <${header}>\n")
  execute_process(COMMAND "${CXX}" -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror
                          "-I${PUBLIC_INCLUDE}" "-I${GENERATED_INCLUDE}" "${SCRATCH}/${name}.cpp"
                  RESULT_VARIABLE status ERROR_VARIABLE why)
  if(NOT status EQUAL 0)
    message("<${header}> does not compile alone:\n${why}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} public header(s) that do not stand alone")
endif()
list(LENGTH headers count)
message("${count} public headers, each compiles alone")
