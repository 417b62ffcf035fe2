# Installing puts the programs under the prefix and registers each
# application as the register tool does: its resources become attributes of
# the installed file, indexed, and its signature and supported types go into
# the user's type database. The uninstall target takes all of it back.

set(LW_APPLICATIONS Linkwright LinkViewer)
install(TARGETS lw ${LW_APPLICATIONS} RUNTIME DESTINATION bin)

foreach(application ${LW_APPLICATIONS})
	install(CODE "
		set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${application}\")
		execute_process(COMMAND \"$<TARGET_FILE:lw>\" register \"\${installed}\"
			RESULT_VARIABLE result)
		if(NOT result EQUAL 0)
			message(FATAL_ERROR \"could not register \${installed}\")
		endif()
		message(STATUS \"Registered: \${installed}\")
	")
endforeach()

add_custom_target(uninstall
	COMMAND ${CMAKE_COMMAND} -DLW=$<TARGET_FILE:lw>
		-DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
		-P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
	COMMENT "Unregistering and removing the installed files")
