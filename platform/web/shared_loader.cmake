# One loader for the page's modules: emscripten writes the same JavaScript for
# each but for its own .wasm name, which the page never uses (it compiles and
# instantiates every module itself). The first loader, its name made neutral,
# becomes the page's program.js; any other that differs fails the build.
#   cmake -DOUTPUT=program.js -DLOADERS=a.js;b.js -P shared_loader.cmake
# The loaders define the module's dynCall_ functions, one per signature of
# its indirect calls, in the order the module's table has them: they are
# compared as a set (each without its closing semicolon, which a CMake list
# would take for a separator, and which stays in place in the rest).
set(dyncall "var dynCall_[a-z]+=Module\\[\"dynCall_[a-z]+\"\\]=function\\(\\)\\{[^;]*")
set(shared "")
foreach(loader IN LISTS LOADERS)
  get_filename_component(name ${loader} NAME_WE)
  file(READ ${loader} text)
  string(REPLACE "\"${name}.wasm\"" "\"program.wasm\"" text "${text}")
  string(REGEX MATCHALL "${dyncall}" calls "${text}")
  list(SORT calls)
  string(REGEX REPLACE "${dyncall}" "" rest "${text}")
  set(compared "${rest}${calls}")
  if(shared STREQUAL "")
    set(shared "${text}")
    set(shared_compared "${compared}")
  elseif(NOT compared STREQUAL shared_compared)
    message(FATAL_ERROR "${loader} differs from the other programs' loader: the page cannot share one")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${shared}")
