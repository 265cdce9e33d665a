# The CWL description run by cwltool on the bundled example; without cwltool
# it skips (and fails under CI).
add_test(NAME cwl
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/cwl_test.sh $<TARGET_FILE:cisprog>
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(cwl PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
