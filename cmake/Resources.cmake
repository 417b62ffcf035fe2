# lw_add_resources(TARGET DESCRIPTION): compiles a resource description with
# lwrc into a C++ source that places the resources in the executable's
# ".lw_resources" section, and adds that source to TARGET.
function(lw_add_resources target description)
	get_filename_component(input ${description} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
	get_filename_component(stem ${description} NAME_WE)
	set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}-${stem}-resources.cpp)
	add_custom_command(OUTPUT ${output}
		COMMAND lwrc ${input} ${output}
		DEPENDS lwrc ${input}
		COMMENT "Compiling resources ${description} for ${target}"
		VERBATIM)
	target_sources(${target} PRIVATE ${output})
endfunction()
