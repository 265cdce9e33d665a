# The evidence of the bundled example's planted answer: a check that the
# evidence ranks answers as it should (see evidence_bench.cpp).
add_executable(evidence_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/evidence_bench.cpp)
target_link_libraries(evidence_bench PRIVATE cisprog_core)
add_custom_target(bench_evidence
  COMMAND evidence_bench -f ${PROJECT_SOURCE_DIR}/examples/example.fa -m 8 -r 6
          ${PROJECT_SOURCE_DIR}/examples/example.truth.tsv
  DEPENDS evidence_bench
  COMMENT "The evidence of the example's planted answer"
  USES_TERMINAL)
add_dependencies(benchmarks bench_evidence)
