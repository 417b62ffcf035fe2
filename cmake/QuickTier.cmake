# Read by ctest for a test folder (see lw_add_test_folder): each test whose
# suite a quick file defines gets the label quick beside its folder's. A
# suite that also has tests in a file that is not quick stays out of the
# tier, so that no slow test slips into it. ctest reads this under its own
# old policies, hence list(FIND) rather than if(IN_LIST).
# In: LW_TESTS (the folder's tests, Suite.Name), LW_LABEL, LW_QUICK_SOURCES
# and LW_SOURCES (every test file of the folder).
set(quick_suites)
set(other_suites)
foreach(source IN LISTS LW_SOURCES)
	file(STRINGS ${source} definitions REGEX "^TEST(_F)?\\(")
	list(TRANSFORM definitions REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2")
	list(FIND LW_QUICK_SOURCES ${source} quick)
	if(quick EQUAL -1)
		list(APPEND other_suites ${definitions})
	else()
		list(APPEND quick_suites ${definitions})
	endif()
endforeach()
if(other_suites)
	list(REMOVE_ITEM quick_suites ${other_suites})
endif()
foreach(test IN LISTS LW_TESTS)
	string(REGEX REPLACE "\\..*" "" suite ${test})
	list(FIND quick_suites ${suite} quick)
	if(NOT quick EQUAL -1)
		set_tests_properties(${test} PROPERTIES LABELS "${LW_LABEL};quick")
	endif()
endforeach()
