# The seeded motifs' search alone, as the runs of an analysis get them: the
# start-up, then the search with its shuffles; one line per motif, the
# seconds, the CPU of the process and its peak memory.
add_executable(seeded_motifs_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/seeded_motifs_bench.cpp)
target_link_libraries(seeded_motifs_bench PRIVATE cisprog_core)
add_custom_target(bench_seeded_motifs
  COMMAND seeded_motifs_bench --discover -n 2 -f ${CMAKE_SOURCE_DIR}/examples/example.fa -o unused
  DEPENDS seeded_motifs_bench
  COMMENT "The seeded motifs' search alone on the bundled example"
  USES_TERMINAL)
add_dependencies(benchmarks bench_seeded_motifs)
