# Whole-program tests of the runs through the executable (tests/cli/runs.sh).
find_package(Python3 COMPONENTS Interpreter)
set(RUNS_SH ${CMAKE_CURRENT_SOURCE_DIR}/cli/runs.sh)
set(RUNS_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
set(RUNS_CASES golden_both golden_forward golden_exact golden_discover golden_scalar golden_avx2 reproducible tied_best launches missing_scripts missing_interpreters script_limits
               worker_failure
               best_solution_stops write_error lost_output recovery fast_weights)
foreach(case ${RUNS_CASES})
  add_test(NAME runs/${case}
           COMMAND bash ${RUNS_SH} ${case} $<TARGET_FILE:cisprog> ${RUNS_FIXTURES}
                   ${Python3_EXECUTABLE})
endforeach()
# The recovery check needs Python; without it the case skips (fails under CI).
set_tests_properties(runs/recovery PROPERTIES SKIP_RETURN_CODE 77)
# The cases with several worker threads, run again under ThreadSanitizer.
set_tests_properties(runs/reproducible runs/tied_best runs/worker_failure PROPERTIES
                     LABELS threaded)
