# Helpers that keep each folder's CMakeLists.txt to a line or two.

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

# lw_add_kit(NAME [DEPENDS lib...]): lw_NAME, a static library of every .cpp
# in the calling folder. The headers beside the sources are the kit's API, on
# the include path of whatever links the kit; those in private/ are its
# internals, seen by its own sources only. DEPENDS names the kits below it
# and the system libraries it needs. A test that must reach the internals
# links lw_NAME_internal, which adds private/ to its include path: only
# tests, benchmarks and fuzzers do, and scripts/check-layers holds them to it.
function(lw_add_kit name)
	cmake_parse_arguments(KIT "" "" "DEPENDS" ${ARGN})
	file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
	add_library(lw_${name} STATIC ${sources})
	target_include_directories(lw_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
	target_link_libraries(lw_${name} PUBLIC ${KIT_DEPENDS} Threads::Threads)
	if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/private)
		target_include_directories(lw_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/private)
		add_library(lw_${name}_internal INTERFACE)
		target_include_directories(lw_${name}_internal INTERFACE
			${CMAKE_CURRENT_SOURCE_DIR}/private)
		target_link_libraries(lw_${name}_internal INTERFACE lw_${name})
	endif()
endfunction()

# lw_add_test_folder(NAME [LIBS lib...] [QUICK file...]): one GoogleTest
# program of every *Test.cpp in the calling folder, linked with the test main
# that gives each test process a temporary home; its tests carry the label
# NAME. The QUICK files hold unit tests that start no process, need no X
# server and wait for nothing long: their tests carry the label quick too,
# the tier that ctest -L quick runs (cmake/QuickTier.cmake).
function(lw_add_test_folder name)
	cmake_parse_arguments(TST "" "" "LIBS;QUICK" ${ARGN})
	file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
	if(NOT sources)
		return()
	endif()
	add_executable(test_${name} ${sources})
	target_link_libraries(test_${name} PRIVATE ${TST_LIBS} lw_test_main)
	gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120 TEST_LIST test_${name}_TESTS
		PROPERTIES TIMEOUT 120 LABELS ${name})
	if(NOT TST_QUICK)
		return()
	endif()
	list(TRANSFORM TST_QUICK PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
	foreach(quick ${TST_QUICK})
		if(NOT quick IN_LIST sources)
			message(FATAL_ERROR "${quick}: a quick file that is not a test of this folder")
		endif()
	endforeach()
	# Read by ctest after the discovered tests, so that a suite added to a
	# file needs no new configure run.
	set(script ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_quick.cmake)
	file(WRITE ${script}
		"set(LW_TESTS \"\${test_${name}_TESTS}\")\n"
		"set(LW_LABEL ${name})\n"
		"set(LW_QUICK_SOURCES \"${TST_QUICK}\")\n"
		"set(LW_SOURCES \"${sources}\")\n"
		"include(${CMAKE_SOURCE_DIR}/cmake/QuickTier.cmake)\n")
	set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# lw_link_archives(PACKAGE ARCHIVE...): a program whose LW_LINK_ARCHIVES is
# true links these archives (in this order, each before what it needs) in
# place of the package's shared libraries; every other target links the
# package as before. Nothing changes when one of the archives is missing.
function(lw_link_archives package)
	set(paths)
	foreach(name IN LISTS ARGN)
		find_library(LW_ARCHIVE_${name} NAMES lib${name}.a)
		if(NOT LW_ARCHIVE_${name})
			return()
		endif()
		list(APPEND paths ${LW_ARCHIVE_${name}})
	endforeach()
	get_target_property(shared ${package} INTERFACE_LINK_LIBRARIES)
	list(JOIN paths "$<SEMICOLON>" paths)
	list(JOIN shared "$<SEMICOLON>" shared)
	set_property(TARGET ${package} PROPERTY INTERFACE_LINK_LIBRARIES
		"$<IF:$<BOOL:$<TARGET_PROPERTY:LW_LINK_ARCHIVES>>,${paths},${shared}>")
endfunction()

# The archives that Debian ships for the libraries the kits name, for the
# programs whose start counts (Linkwright, lw): the X client libraries
# (without Xext, which the display never calls), FreeType with the PNG,
# zlib and Brotli readers it uses, libpng and SQLite. Sanitizer and fuzzing
# builds keep the shared libraries, as the sanitizers' runtimes want.
if(NOT LW_SANITIZE AND NOT LW_TSAN AND NOT LW_FUZZ)
	lw_link_archives(PkgConfig::X11 X11 xcb Xau Xdmcp)
	lw_link_archives(PkgConfig::FREETYPE freetype png16 z brotlidec brotlicommon)
	lw_link_archives(PkgConfig::PNG png16 z)
	lw_link_archives(PkgConfig::SQLITE3 sqlite3)
endif()
