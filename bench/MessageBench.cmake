add_executable(bench_message ${CMAKE_CURRENT_LIST_DIR}/MessageBench.cpp)
target_link_libraries(bench_message PRIVATE lw_app benchmark::benchmark)
