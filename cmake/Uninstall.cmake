# Run by the uninstall target: every installed file that carries an
# application signature is unregistered first, then each file is removed.
if(NOT EXISTS "${MANIFEST}")
	message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} does not exist")
endif()
file(STRINGS "${MANIFEST}" installed_files)
foreach(installed ${installed_files})
	if(NOT EXISTS "${installed}")
		continue()
	endif()
	execute_process(COMMAND "${LW}" attr read "${installed}" BEOS:APP_SIG
		RESULT_VARIABLE not_an_application OUTPUT_QUIET ERROR_QUIET)
	if(NOT not_an_application)
		execute_process(COMMAND "${LW}" unregister "${installed}")
	endif()
	file(REMOVE "${installed}")
	message(STATUS "Removed: ${installed}")
endforeach()
