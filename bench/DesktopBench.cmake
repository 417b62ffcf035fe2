add_executable(bench_desktop ${CMAKE_CURRENT_LIST_DIR}/DesktopBench.cpp)
target_link_libraries(bench_desktop PRIVATE lw_storage_internal lw_png lw_test_environment benchmark::benchmark)
