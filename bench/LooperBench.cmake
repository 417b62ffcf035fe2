add_executable(bench_looper ${CMAKE_CURRENT_LIST_DIR}/LooperBench.cpp)
target_link_libraries(bench_looper PRIVATE lw_app lw_test_environment benchmark::benchmark)
