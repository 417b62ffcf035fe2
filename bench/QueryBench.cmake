add_executable(bench_query ${CMAKE_CURRENT_LIST_DIR}/QueryBench.cpp)
target_link_libraries(bench_query PRIVATE lw_storage_internal lw_test_environment benchmark::benchmark)
