# Includes run one way, down the tiers: the program's parts (tools/) use the libraries (lib/),
# each library only the ones below it, the mathematics only the standard library; the public
# headers (include/) only the standard library, and the bindings only the public headers.
#   cmake -DROOT=<source tree> -P check_layering.cmake
# A file's layer is its folder: lib/math/<subject>/, lib/<library>/,
# tools/torus-silhouette/commands/<command>/, tools/torus-silhouette/window/,
# tools/torus-silhouette-web/ (the web page), and so is an
# include's: "math/geometry/cutter.h" names lib/math/geometry/, "commands/curve/curve_cli.h"
# names a command.
cmake_minimum_required(VERSION 3.25)

# The libraries, lowest first: each may include itself and the libraries before it.
set(math math/geometry math/polynomial math/silhouette math/swept math/machining math/machined)
set(libraries ${math} calculator cli toolpath io plotting api)
set(below "")
foreach(library IN LISTS libraries)
  list(APPEND below ${library})
  set(allowed_${library} ${below})
endforeach()
# Qt's pictures stand apart: they use no other library, and only the commands that draw use them.
set(allowed_plotting plotting)
list(REMOVE_ITEM allowed_api plotting)

# The program's parts: each command its own folder and the libraries below the public one (the
# program links the layers, not the library); the window likewise; main.cpp all of them.
file(GLOB command_folders LIST_DIRECTORIES true ${ROOT}/tools/torus-silhouette/commands/*)
set(commands "")
foreach(folder IN LISTS command_folders)
  if(IS_DIRECTORY ${folder})
    get_filename_component(name ${folder} NAME)
    list(APPEND commands commands/${name})
  endif()
endforeach()
set(program_libraries ${libraries})
list(REMOVE_ITEM program_libraries api plotting)
foreach(command IN LISTS commands)
  set(allowed_${command} ${program_libraries} ${command})
endforeach()
# The three commands that draw.
list(APPEND allowed_commands/curve plotting)
list(APPEND allowed_commands/profile plotting)
list(APPEND allowed_commands/cut plotting)
set(allowed_window ${program_libraries} window)
# The web page's entry points: the libraries below the public one, as the program's parts.
set(allowed_web ${program_libraries} web)
set(allowed_program ${program_libraries} plotting ${commands} window)
set(allowed_bindings "")
set(layers ${libraries} ${commands} window program web bindings)

# The libraries that belong to a layer: Qt to the pictures and the window (and the commands that
# draw), dxflib to the curve command, pybind11 to the bindings; the mathematics uses none.
set(qt_regex "^(Q[A-Za-z]*|Qt[A-Za-z]*/.*)$")
set(foreign_regex "^(nlohmann/|dxflib/|dl_|pybind11/|boost/|gsl/)")
set(qt_layers plotting window program commands/curve commands/profile commands/cut)

# The layer a source file belongs to, from its path below ROOT; empty for a file of no layer.
function(layer_of path out)
  file(RELATIVE_PATH relative ${ROOT} ${path})
  set(layer "")
  if(relative MATCHES "^lib/math/([^/]+)/")
    set(layer math/${CMAKE_MATCH_1})
  elseif(relative MATCHES "^lib/([^/]+)/")
    set(layer ${CMAKE_MATCH_1})
  elseif(relative MATCHES "^tools/torus-silhouette/commands/([^/]+)/")
    set(layer commands/${CMAKE_MATCH_1})
  elseif(relative MATCHES "^tools/torus-silhouette/window/")
    set(layer window)
  elseif(relative MATCHES "^tools/torus-silhouette/[^/]+$")
    set(layer program)
  elseif(relative MATCHES "^tools/torus-silhouette-web/")
    set(layer web)
  elseif(relative MATCHES "^bindings/")
    set(layer bindings)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# The layer a quoted include names; empty for one that names none (a file beside it).
function(included_layer header out)
  set(layer "")
  if(header MATCHES "^math/([^/]+)/")
    set(layer math/${CMAKE_MATCH_1})
  elseif(header MATCHES "^commands/([^/]+)/")
    set(layer commands/${CMAKE_MATCH_1})
  elseif(header MATCHES "^([^/]+)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

set(violations 0)
file(GLOB_RECURSE sources ${ROOT}/lib/*.h ${ROOT}/lib/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/bindings/*.h ${ROOT}/bindings/*.cpp)
foreach(source IN LISTS sources)
  layer_of(${source} layer)
  if(NOT layer OR NOT layer IN_LIST layers)
    message("${source} is in no layer: put it in a library's or a command's folder")
    math(EXPR violations "${violations} + 1")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      included_layer("${CMAKE_MATCH_1}" target)
      if(target AND NOT target IN_LIST allowed_${layer})
        message("${layer}/ may not include ${target}/: ${source}: ${line}")
        math(EXPR violations "${violations} + 1")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(layer IN_LIST math AND (header MATCHES "${qt_regex}" OR header MATCHES "${foreign_regex}"))
        message("${layer}/ may use the standard library only, not <${header}>: ${source}")
        math(EXPR violations "${violations} + 1")
      elseif(header MATCHES "${qt_regex}" AND NOT layer IN_LIST qt_layers)
        message("${layer}/ may not use <${header}> (Qt draws in the pictures and the window only): ${source}")
        math(EXPR violations "${violations} + 1")
      elseif(header MATCHES "^(dxflib/|dl_)" AND NOT layer STREQUAL "commands/curve")
        message("${layer}/ may not use <${header}> (the curve command's): ${source}")
        math(EXPR violations "${violations} + 1")
      elseif(header MATCHES "^pybind11/" AND NOT layer STREQUAL "bindings")
        message("${layer}/ may not use <${header}> (the bindings'): ${source}")
        math(EXPR violations "${violations} + 1")
      endif()
    endif()
  endforeach()
endforeach()

# The public headers name the standard library and each other, nothing else: no layer, no
# third-party library, nothing a program on the installed package could not find.
file(GLOB_RECURSE public_headers ${ROOT}/include/*.hpp ${ROOT}/include/*.hpp.in)
foreach(header IN LISTS public_headers)
  file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*<(torus_silhouette/[a-z_]+\\.hpp|[a-z_]+)>")
      message("a public header may include only the standard library's and its own: ${header}: ${line}")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layering")
endif()
message("layering holds")
