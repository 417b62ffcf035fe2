add_executable(bench_program ${CMAKE_CURRENT_LIST_DIR}/ProgramBench.cpp
	${CMAKE_CURRENT_LIST_DIR}/ProgramFixture.cpp)
target_link_libraries(bench_program PRIVATE linkwright lw_storage_internal benchmark::benchmark)
target_compile_definitions(bench_program PRIVATE
	LW_BENCH_FIXTURES="${CMAKE_CURRENT_BINARY_DIR}/fixtures")
