# One loader for the four modules: emscripten writes the same JavaScript for
# each but for its own .wasm name, which the page never uses (it compiles and
# instantiates every module itself). The first loader, its name made neutral,
# becomes the page's program.js; any other that differs fails the build.
#   cmake -DOUTPUT=program.js -DLOADERS=a.js;b.js -P shared_loader.cmake
set(shared "")
foreach(loader IN LISTS LOADERS)
  get_filename_component(name ${loader} NAME_WE)
  file(READ ${loader} text)
  string(REPLACE "\"${name}.wasm\"" "\"program.wasm\"" text "${text}")
  if(shared STREQUAL "")
    set(shared "${text}")
  elseif(NOT text STREQUAL shared)
    message(FATAL_ERROR "${loader} differs from the other programs' loader: the page cannot share one")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${shared}")
