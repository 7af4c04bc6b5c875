# add_int34_program(NAME)
# The program once more as target NAME, its call routine raising CD,34
# instead of CD,33, an interrupt no mouse driver answers: the routine
# table's header shadowed by a changed copy (in the current binary
# directory's int34/) for the program's own sources (the program, app and
# mouse), compiled again with the definitions they have there and linked
# as the program is.  The targets mausmenu, app, mouse, console and
# terminal must exist.
set(MAUSMENU_INT34_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(add_int34_program name)
  file(READ ${MAUSMENU_INT34_ROOT}/mouse/mouse_access.h access_header)
  string(REPLACE ",CD,33," ",CD,34," int34_header "${access_header}")
  if(int34_header STREQUAL access_header)
    message(FATAL_ERROR "mouse/mouse_access.h holds no \",CD,33,\" to change")
  endif()
  set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/int34)
  file(WRITE ${header_dir}/mouse/mouse_access.h "${int34_header}")
  set(int34_sources)
  set(int34_definitions)
  foreach(target mausmenu app mouse)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND int34_sources ${source})
    endforeach()
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(definitions)
      list(APPEND int34_definitions ${definitions})
    endif()
  endforeach()
  add_executable(${name} ${int34_sources})
  target_compile_definitions(${name} PRIVATE ${int34_definitions})
  target_include_directories(${name} BEFORE PRIVATE ${header_dir} ${MAUSMENU_INT34_ROOT})
  target_link_libraries(${name} PRIVATE console terminal)
endfunction()
