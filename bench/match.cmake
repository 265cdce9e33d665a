# Known-motif matches: how often cores of known matrices and random cores are
# called close, and the cost per core (needs an installed collection).
add_executable(match_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/match_bench.cpp)
target_link_libraries(match_bench PRIVATE cisprog_core)
add_custom_target(bench_match
  COMMAND match_bench 25
  DEPENDS match_bench
  COMMENT "Known-motif match E-values on the installed collections"
  USES_TERMINAL)
add_dependencies(benchmarks bench_match)
