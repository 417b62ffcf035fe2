# Helpers that keep each folder's CMakeLists.txt to a line or two.

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

# lw_add_kit(NAME [DEPENDS lib...]): a static library of every .cpp in the
# calling folder.
function(lw_add_kit name)
	cmake_parse_arguments(KIT "" "" "DEPENDS" ${ARGN})
	file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
	add_library(lw_${name} STATIC ${sources})
	target_link_libraries(lw_${name} PUBLIC ${KIT_DEPENDS} Threads::Threads)
endfunction()

# lw_add_test_folder(NAME [LIBS lib...]): one GoogleTest program of every
# *Test.cpp in the calling folder, linked with the test main that gives each
# test process a temporary home.
function(lw_add_test_folder name)
	cmake_parse_arguments(TST "" "" "LIBS" ${ARGN})
	file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
	if(NOT sources)
		return()
	endif()
	add_executable(test_${name} ${sources})
	target_link_libraries(test_${name} PRIVATE ${TST_LIBS} lw_test_main)
	gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120
		PROPERTIES TIMEOUT 120 LABELS ${name})
endfunction()
