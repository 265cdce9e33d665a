# The cost of one evaluation of each score on the bundled example.
add_executable(score_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/score_bench.cpp)
target_link_libraries(score_bench PRIVATE cisprog_core)
add_custom_target(bench_score
  COMMAND score_bench -f ${PROJECT_SOURCE_DIR}/examples/example.fa -o unused
          -i 200 -c 50 -a 1
  DEPENDS score_bench
  COMMENT "One evaluation of each score on examples/example.fa"
  USES_TERMINAL)
add_dependencies(benchmarks bench_score)
