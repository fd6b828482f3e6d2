# Includes run one way, from the fronts down to the mathematics and, within the mathematics, from
# a folder down to the ones before it; Qt stays in the fronts.
#   cmake -DROOT=<source tree> -P check_layering.cmake
# A layer may include its own folder and the folders listed for it; a quoted include that names
# a folder of a higher layer, or of another front, fails.
cmake_minimum_required(VERSION 3.25)
# The mathematics in its order, lowest first: a folder may include itself and the folders before
# it, never one after it. A new subject goes after the folders it uses.
set(math geometry quartic solvers sections swept machining)
set(below "")
foreach(folder IN LISTS math)
  list(APPEND below ${folder})
  set(allowed_${folder} ${below})
endforeach()
set(allowed_calculator ${math} calculator)
set(allowed_headless ${math} calculator headless)
set(allowed_window ${math} calculator window)
# Qt's pictures for the fronts that draw, and for no other.
set(allowed_plotting plotting)
set(allowed_curve ${math} calculator plotting curve)
set(allowed_angles ${math} calculator angles)
set(allowed_sweep ${math} calculator sweep)
set(allowed_scallop ${math} calculator scallop)
set(allowed_profile ${math} calculator plotting profile)
# The Python module reaches the layers through the public library only.
set(allowed_python python)
set(allowed_library ${math} calculator headless sweep library)
set(layers ${math} calculator headless window plotting curve angles sweep scallop profile python
    library)
# Libraries that belong to the fronts only.
set(front_only_regex "^(Q|Qt|nlohmann/|dxflib/|pybind11/|boost/|gsl/|simdjson)")

set(violations 0)
foreach(layer IN LISTS layers)
  file(GLOB sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]+\"")
        set(target ${CMAKE_MATCH_1})
        if(target IN_LIST layers AND NOT target IN_LIST allowed_${layer})
          message("${layer}/ may not include ${target}/: ${source}: ${line}")
          math(EXPR violations "${violations} + 1")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(layer IN_LIST math OR layer STREQUAL "calculator")
          if(header MATCHES "${front_only_regex}")
            message("${layer}/ may not use <${header}> (a front's library): ${source}")
            math(EXPR violations "${violations} + 1")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# The library's public headers name the standard library and each other, nothing else: no layer,
# no third-party library, nothing a program on the installed package could not find.
file(GLOB_RECURSE public_headers ${ROOT}/library/include/*.hpp ${ROOT}/library/include/*.hpp.in)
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
