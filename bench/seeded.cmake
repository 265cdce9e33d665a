# The seeded motif's search alone, on one thread, on the bundled example and on
# 600 sequences of 500 bp (cmake --build build --target bench_seeded).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_executable(seeded_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/seeded_bench.cpp)
target_link_libraries(seeded_bench PRIVATE cisprog_core)

set(SEEDED_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/seeded_600x500)
add_custom_command(
  OUTPUT ${SEEDED_PREFIX}.fa
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/make_example.py
          --out ${SEEDED_PREFIX} --seed 7 --motifs 5 --programs "1,2;3,4;2,5"
          --per-program 200 --length 500 --width 12 --presence 0.8 --noise 0.1
  DEPENDS ${PROJECT_SOURCE_DIR}/examples/make_example.py
  COMMENT "Generating 600 sequences of 500 bp"
  VERBATIM)
add_custom_target(bench_seeded
  COMMAND seeded_bench -f ${PROJECT_SOURCE_DIR}/examples/example.fa -o unused -n 1
  COMMAND seeded_bench -f ${SEEDED_PREFIX}.fa -o unused -n 1
  DEPENDS seeded_bench ${SEEDED_PREFIX}.fa
  USES_TERMINAL)
add_dependencies(benchmarks bench_seeded)
