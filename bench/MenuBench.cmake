add_executable(bench_menus ${CMAKE_CURRENT_LIST_DIR}/MenuBench.cpp)
target_link_libraries(bench_menus PRIVATE lw_interface lw_test_environment benchmark::benchmark)
