# Project-wide compile settings: warnings on, and floating point exactly as written.
# No contraction (a*b+c must stay two roundings) and nothing that licenses the
# compiler to reorder or widen arithmetic.
add_library(project_options INTERFACE)
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
  -ffp-contract=off -fno-fast-math)
target_compile_definitions(project_options INTERFACE
  PROJECT_VERSION_STRING="${PROJECT_VERSION}")
