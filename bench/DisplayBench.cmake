add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/DisplayBench.cpp)
target_link_libraries(bench_display PRIVATE lw_interface lw_test_environment benchmark::benchmark)
