# Fails when an area of the windowed program includes the application or the
# main frame: every folder under frontend/ other than app (editor, graphs,
# workspace, data, sql, wizards and any later one) reaches the program only
# through app's registries, run controller and window context.
#   cmake -DSOURCE_DIR=<project> -P check_frontend_areas.cmake
file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/frontend/*)
set(faults "")
set(areas "")
foreach(dir ${entries})
  get_filename_component(area ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR area STREQUAL "app" OR area STREQUAL "resources")
    continue()
  endif()
  list(APPEND areas ${area})
  file(GLOB_RECURSE files ${dir}/*.cpp ${dir}/*.hpp ${dir}/*.h)
  foreach(f ${files})
    file(STRINGS ${f} lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?(vosketw_app|main_frame)\\.hpp[\">]")
    foreach(l ${lines})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(APPEND faults "  ${rel}: ${l}\n")
    endforeach()
  endforeach()
endforeach()
if(NOT areas)
  message(FATAL_ERROR "no front-end areas found under ${SOURCE_DIR}/frontend")
endif()
if(faults)
  message(FATAL_ERROR "front-end areas include the application or the main frame "
                      "(take a WindowContext instead):\n${faults}")
endif()
message(STATUS "front-end areas checked: ${areas}")
