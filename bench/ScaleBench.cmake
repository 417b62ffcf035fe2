add_executable(bench_scale ${CMAKE_CURRENT_LIST_DIR}/ScaleBench.cpp
	${CMAKE_CURRENT_LIST_DIR}/ProgramFixture.cpp)
target_link_libraries(bench_scale PRIVATE linkwright benchmark::benchmark)
target_compile_definitions(bench_scale PRIVATE
	LW_BENCH_FIXTURES="${CMAKE_CURRENT_BINARY_DIR}/fixtures")
