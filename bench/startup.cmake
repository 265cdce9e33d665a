# Start-up on 10 million bases with the default -W 200 and both strands:
# wall time and peak resident memory (cmake --build build --target bench_startup).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_executable(startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE cisprog_core)

set(STARTUP_FASTA ${CMAKE_CURRENT_BINARY_DIR}/startup_10M.fa)
add_custom_command(
  OUTPUT ${STARTUP_FASTA}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_fasta.py
          --bases 10000000 --length 1000 --seed 1 -o ${STARTUP_FASTA}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_fasta.py
  COMMENT "Generating a 10 Mbp FASTA file")
add_custom_target(bench_startup
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/startup_out
  COMMAND startup_bench -f ${STARTUP_FASTA} -o ${CMAKE_CURRENT_BINARY_DIR}/startup_out
  DEPENDS startup_bench ${STARTUP_FASTA}
  USES_TERMINAL)
add_dependencies(benchmarks bench_startup)
