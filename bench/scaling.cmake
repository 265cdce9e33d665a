# Growth of one run's cost with the input, up to 50,000 sequences and one
# 20 Mbp sequence (cmake --build build --target bench_scaling; about ten
# minutes on one core).
add_custom_target(bench_scaling
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scaling.sh $<TARGET_FILE:cisprog>
          ${CMAKE_CURRENT_BINARY_DIR}/scaling
  DEPENDS cisprog
  USES_TERMINAL)
add_dependencies(benchmarks bench_scaling)
