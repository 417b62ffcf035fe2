# Installing puts the programs under the prefix and registers each
# application as the register tool does: its resources become attributes of
# the installed file, indexed, and its signature and supported types go into
# the user's type database. Linkwright also gets a desktop entry and its
# icon in the sizes the desktop asks for. The uninstall target takes all of
# it back.

set(LW_APPLICATIONS Linkwright LinkViewer)
# lw's helper programs go beside it, where it looks for them.
install(TARGETS lw lw-icon lw-register lw-screenshot ${LW_APPLICATIONS} RUNTIME DESTINATION bin)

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

# The desktop icons are made from the program's own icon resource, so the
# desktop shows what the platform shows; they are rebuilt when it changes.
set(LW_DESKTOP_ICONS)
foreach(size 16 32)
	set(icon ${CMAKE_BINARY_DIR}/share/icons/${size}x${size}/linkwright.png)
	add_custom_command(OUTPUT ${icon}
		COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/icons/${size}x${size}
		COMMAND lw icon $<TARGET_FILE:Linkwright> ${icon} --size ${size}
		DEPENDS lw Linkwright
		COMMENT "Making the ${size}x${size} desktop icon of Linkwright"
		VERBATIM)
	list(APPEND LW_DESKTOP_ICONS ${icon})
	install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${LW_DESKTOP_ICONS})

# The desktop entry names the installed program by its full path, which is
# known only once the prefix is: it is written at install time, and through
# file(INSTALL) so that DESTDIR applies and the uninstall target's manifest
# lists it.
install(CODE "
	set(LW_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/bin/Linkwright\")
	configure_file(\"${CMAKE_SOURCE_DIR}/share/applications/linkwright.desktop.in\"
		\"${CMAKE_BINARY_DIR}/share/applications/linkwright.desktop\" @ONLY)
	file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE
		FILES \"${CMAKE_BINARY_DIR}/share/applications/linkwright.desktop\")
")

add_custom_target(uninstall
	COMMAND ${CMAKE_COMMAND} -DLW=$<TARGET_FILE:lw>
		-DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
		-P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
	COMMENT "Unregistering and removing the installed files")
