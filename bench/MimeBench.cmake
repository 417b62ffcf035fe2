add_executable(bench_mime ${CMAKE_CURRENT_LIST_DIR}/MimeBench.cpp)
target_link_libraries(bench_mime PRIVATE lw_storage lw_test_environment benchmark::benchmark)
# The notice latency benchmark starts the tests' helper as its writer.
target_compile_definitions(bench_mime PRIVATE LW_MIME_HELPER="$<TARGET_FILE:mime_helper>")
add_dependencies(bench_mime mime_helper)
