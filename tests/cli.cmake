# Command-line tests of start-up, through the executable.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME cli-startup
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/startup_cli.py
                 $<TARGET_FILE:cisprog>)
add_test(NAME cli-input-forms
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/input_cli.py
                 $<TARGET_FILE:cisprog> ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/golden_both/input.fa)
# Configuring without the tests needs neither Python nor GoogleTest.
add_test(NAME no-tests-configure
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/no_tests_configure.sh ${CMAKE_COMMAND}
                 ${CMAKE_SOURCE_DIR} ${CMAKE_GENERATOR})
add_test(NAME cli-progress-line
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/progress_cli.py
                 $<TARGET_FILE:cisprog> ${CMAKE_SOURCE_DIR}/examples/example.fa)
# Random option sets must end cleanly; CI runs them again on the sanitizer
# build (label sanitized).
add_test(NAME cli-random-args
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/random_args.py
                 $<TARGET_FILE:cisprog> ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/random_args/tinyN.fa)
set_tests_properties(cli-random-args PROPERTIES LABELS sanitized)
# Which motifs are real: the example's planted motifs against a shuffle of it.
add_test(NAME cli-real-motifs
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/real_motifs.py
                 $<TARGET_FILE:cisprog> ${CMAKE_SOURCE_DIR}/examples)
# Known motifs: a JASPAR matrix of the installed collection planted, found
# enriched and matched (skips without the collection, fails so under CI).
add_test(NAME cli-known-motifs
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/known_motifs.py
                 $<TARGET_FILE:cisprog>)
set_tests_properties(cli-known-motifs PROPERTIES SKIP_RETURN_CODE 77)
