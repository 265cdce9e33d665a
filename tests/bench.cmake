# The accuracy benchmark's yardsticks (nPC, the true-matrix scan, the trained
# background, the similarity to a known motif) on cases worked out by hand.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME bench-accuracy-scores
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/bench/accuracy_scores.py)
