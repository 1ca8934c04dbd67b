# The Windows program's resource script: manifest, icon 101 and version
# resource "<version>+<build>". Used by the program's build on Windows and by
# the cross-build of the Windows units, so both carry the same resources.
#
#   quillory_windows_resources(OUT_VAR VERSION <x.y.z> BUILD <n>)
#
# OUT_VAR gets the generated .rc file, to be added to a target's sources.
set(QUILLORY_WINDOWS_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(quillory_windows_resources out_var)
  cmake_parse_arguments(R "" "VERSION;BUILD" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dir ${QUILLORY_WINDOWS_RESOURCE_DIR})
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/quillory.ico)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${Python3_EXECUTABLE} ${dir}/make_icon.py ${icon}
    DEPENDS ${dir}/make_icon.py
    COMMENT "Drawing the program icon")

  # The numeric fields take four integers; a build that is not a number counts as 0.
  string(REPLACE "." "," numeric "${R_VERSION}")
  if(R_BUILD MATCHES "^[0-9]+$")
    string(APPEND numeric ",${R_BUILD}")
  else()
    string(APPEND numeric ",0")
  endif()
  set(QUILLORY_RC_NUMERIC_VERSION ${numeric})
  set(QUILLORY_RC_VERSION "${R_VERSION}+${R_BUILD}")
  set(QUILLORY_RC_MANIFEST ${dir}/quillory.manifest)
  set(QUILLORY_RC_ICON ${icon})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/quillory.rc)
  configure_file(${dir}/quillory.rc.in ${rc} @ONLY)
  # The icon is made before the resource compiler reads the script.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${icon};${dir}/quillory.manifest")
  set(${out_var} ${rc} ${icon} PARENT_SCOPE)
endfunction()
