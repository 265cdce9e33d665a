# Output directories whose names a shell would read as code, through the
# program, --postprocess and the workflow (tests/cli/odd_names.sh).
foreach(case program postprocess workflow)
  add_test(NAME names/${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/odd_names.sh ${case} $<TARGET_FILE:cisprog>
                   ${CMAKE_CURRENT_SOURCE_DIR}/fixtures ${PROJECT_SOURCE_DIR})
  set_tests_properties(names/${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                       ENVIRONMENT "MPLBACKEND=Agg;PYTHONDONTWRITEBYTECODE=1")
endforeach()
