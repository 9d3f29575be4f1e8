# Fails when the windowed program's folders break their order. From the bottom:
#   base  the floor (registries, settings, run control, engine host, message
#         boxes): includes no other front-end folder;
#   the areas (editor, workspace, data, sql, graphs, wizards, options and any
#         later one): include base and, one way only, another area where
#         docs/design.md names the pair; never app;
#   app   the frame, the application and each area's wiring: includes anything.
# No two folders include each other.
#   cmake -DSOURCE_DIR=<project> -P check_frontend_areas.cmake

# Area pairs allowed one way (from -> to), each named in docs/design.md.
set(allowed_pairs "workspace->editor" "workspace->graphs" "data->graphs" "sql->data"
                  "graphs->wizards")

file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/frontend/*)
set(faults "")
set(areas "")
set(edges "")
foreach(dir ${entries})
  get_filename_component(folder ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR folder STREQUAL "resources")
    continue()
  endif()
  if(NOT folder STREQUAL "app" AND NOT folder STREQUAL "base")
    list(APPEND areas ${folder})
  endif()
  file(GLOB_RECURSE files ${dir}/*.cpp ${dir}/*.hpp ${dir}/*.h)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]frontend/[^/\">]+/")
    foreach(l ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]frontend/([^/\">]+)/.*$" "\\1" target
                           "${l}")
      if(target STREQUAL folder)
        continue()
      endif()
      list(APPEND edges "${folder}->${target}")
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      if(folder STREQUAL "app")
        continue()
      elseif(folder STREQUAL "base")
        string(APPEND faults "  ${rel}: the floor includes frontend/${target}: ${l}\n")
      elseif(target STREQUAL "app")
        string(APPEND faults "  ${rel}: an area includes the application folder: ${l}\n")
      elseif(NOT target STREQUAL "base")
        list(FIND allowed_pairs "${folder}->${target}" found)
        if(found EQUAL -1)
          string(APPEND faults
                 "  ${rel}: ${folder} includes ${target}, a pair docs/design.md does not name: ${l}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(NOT areas)
  message(FATAL_ERROR "no front-end areas found under ${SOURCE_DIR}/frontend")
endif()
# No two folders include each other (the named pairs included).
list(REMOVE_DUPLICATES edges)
foreach(e ${edges})
  string(REPLACE "->" ";" ends "${e}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  list(FIND edges "${to}->${from}" back)
  if(NOT back EQUAL -1 AND from STRLESS to)
    string(APPEND faults "  frontend/${from} and frontend/${to} include each other\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "front-end folders out of order (base below the areas, app above them):\n"
                      "${faults}")
endif()
message(STATUS "front-end folders checked: base, ${areas}, app")
