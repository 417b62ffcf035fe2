add_executable(bench_widgets ${CMAKE_CURRENT_LIST_DIR}/WidgetBench.cpp)
target_link_libraries(bench_widgets PRIVATE lw_interface lw_test_environment benchmark::benchmark)
