# The program as a process of its own on a real X server (Xvfb); it uses the
# end-to-end tests' helpers for the server, the children and the screen.
if(TARGET lw_e2e_helpers AND TARGET Linkwright)
	add_executable(bench_e2e ${CMAKE_CURRENT_LIST_DIR}/EndToEndBench.cpp)
	target_link_libraries(bench_e2e PRIVATE lw_e2e_helpers benchmark::benchmark)
	add_dependencies(bench_e2e Linkwright lw)
endif()
