# One static library per area of the application, so that an area and its tests
# build on their own; the shared library `app` takes all of them whole.
#
#   quillory_module(NAME DIRS dir... [DEPS module...] [LIBS target...])
#
# DIRS are folders below app/, searched recursively for *.cpp.
set_property(GLOBAL PROPERTY QUILLORY_MODULES "")

function(quillory_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;LIBS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  # Windows-only units build only for Windows.
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "_win\\.(cpp|h)$|/win32/")
  endif()
  set(target q_${name})
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    # Written only when its content changes, so that a configure leaves the
    # stub, and every library built from it, up to date.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUILLORY_UNITY_BATCH})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  set(deps "")
  foreach(d IN LISTS M_DEPS)
    list(APPEND deps q_${d})
  endforeach()
  target_link_libraries(${target} PUBLIC ${deps} ${M_LIBS} PRIVATE quillory_warnings)
  # An area with widgets, or above one, takes the precompiled widget headers.
  set(kind core)
  get_property(widget_modules GLOBAL PROPERTY QUILLORY_WIDGET_MODULES)
  foreach(lib IN LISTS M_LIBS deps)
    if(lib STREQUAL "Qt6::Widgets" OR lib IN_LIST widget_modules)
      set(kind widgets)
    endif()
  endforeach()
  if(kind STREQUAL "widgets")
    set_property(GLOBAL APPEND PROPERTY QUILLORY_WIDGET_MODULES ${target})
  endif()
  quillory_precompiled(${target} KIND ${kind})
  # With Ninja, moc reruns only for the files its last run saw (CMake 3.25),
  # so a header the glob adds later would never be mocced: when the list of
  # files changes, the stamp of moc's last run goes and moc runs again.
  string(JOIN "\n" listed ${sources})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL listed)
    file(WRITE ${list_file} "${listed}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLORY_MODULES ${target})
endfunction()
