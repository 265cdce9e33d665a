# Site-move sweeps: time per samplezAO call and allocations per call.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(site_moves_bench ${CMAKE_CURRENT_LIST_DIR}/site_moves_bench.cpp)
  target_link_libraries(site_moves_bench PRIVATE cisprog_core benchmark::benchmark)
  target_include_directories(site_moves_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_dependencies(benchmarks site_moves_bench)
endif()
