add_executable(bench_program ${CMAKE_CURRENT_LIST_DIR}/ProgramBench.cpp)
target_link_libraries(bench_program PRIVATE linkwright benchmark::benchmark)
