# open_clock: whole-process opens of a link timed in turn (bench/open-timing
# --clock runs it in its temporary home).
add_executable(open_clock ${CMAKE_CURRENT_LIST_DIR}/OpenClock.cpp)
