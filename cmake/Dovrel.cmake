# Build helpers shared by the deliverables. Each puts its files into the runnable program folder
# (${DOVREL_DIST_DIR}), installs them into the installed one (${DOVREL_INSTALL_DIR}, with the same layout) and
# adds its target to the global list DOVREL_PROGRAM_TARGETS, which the target dovrel_program builds.

function(dovrel_program_part target)
  set_property(GLOBAL APPEND PROPERTY DOVREL_PROGRAM_TARGETS ${target})
endfunction()

function(dovrel_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# A test module: a plug-in library named exactly <name>.so in the program folder.
# Hidden visibility lets the loader really unload it after each call; -z defs catches unresolved symbols at link time.
function(dovrel_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_compile_definitions(${name} PRIVATE DOVREL_MODULE_BUILD)
  target_link_libraries(${name} PRIVATE ${M_LIBRARIES} dovrel_widgets)
  # Static libraries' symbols stay inside the module too, so nothing keeps it mapped after unloading.
  target_link_options(${name} PRIVATE -Wl,-z,defs -Wl,--exclude-libs,ALL)
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${DOVREL_DIST_DIR})
  install(TARGETS ${name} LIBRARY DESTINATION ${DOVREL_INSTALL_DIR})
  dovrel_program_part(${name})
endfunction()

# Compiles a module's text tables (content/*.tsv) into <program folder>/DB/<folder>/content.db.
function(dovrel_add_content target folder contentdir)
  file(GLOB tables CONFIGURE_DEPENDS ${contentdir}/*.tsv)
  set(out ${DOVREL_DIST_DIR}/DB/${folder}/content.db)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOVREL_DIST_DIR}/DB/${folder}
    COMMAND dovrel-content ${contentdir} ${out}
    DEPENDS ${tables} dovrel-content
    COMMENT "Compiling the ${folder} content tables")
  add_custom_target(${target} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION ${DOVREL_INSTALL_DIR}/DB/${folder})
  dovrel_program_part(${target})
endfunction()

# Copies files (help, instructions, templates, ini) into the program folder, or a folder below it.
# NO_INSTALL: files for a portable copy only, which the installed program keeps elsewhere (the desktop entry).
function(dovrel_copy_to_dist target)
  cmake_parse_arguments(C "NO_INSTALL" "DESTINATION" "FILES" ${ARGN})
  set(outs)
  foreach(f ${C_FILES})
    get_filename_component(n ${f} NAME)
    if(NOT IS_ABSOLUTE ${f})
      set(f ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
    set(o ${DOVREL_DIST_DIR}/${C_DESTINATION}/${n})
    add_custom_command(OUTPUT ${o} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${o} DEPENDS ${f})
    list(APPEND outs ${o})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outs})
  if(NOT C_NO_INSTALL)
    install(FILES ${outs} DESTINATION ${DOVREL_INSTALL_DIR}/${C_DESTINATION})
  endif()
  dovrel_program_part(${target})
endfunction()
