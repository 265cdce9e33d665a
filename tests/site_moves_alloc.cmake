# The site moves allocate nothing once their scratch is sized: a runner of its
# own, since it replaces the global operator new to count allocations.
add_executable(site_moves_alloc_test ${CMAKE_CURRENT_LIST_DIR}/alloc/site_moves_alloc_test.cpp)
target_link_libraries(site_moves_alloc_test PRIVATE cisprog_core GTest::gtest GTest::gtest_main)
target_include_directories(site_moves_alloc_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
gtest_discover_tests(site_moves_alloc_test DISCOVERY_TIMEOUT 60)
