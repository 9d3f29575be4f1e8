# Fails when a lower layer of the engine includes the interpreter: numlib,
# output, core, runtime and session sit under engine/interp and reach it,
# where they must, only through hooks the interpreter installs.
#   cmake -DSOURCE_DIR=<project> -P check_layers.cmake
set(lower numlib output core runtime session)
set(faults "")
foreach(layer ${lower})
  file(GLOB_RECURSE files ${SOURCE_DIR}/engine/${layer}/*.cpp ${SOURCE_DIR}/engine/${layer}/*.hpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/interp/")
    foreach(l ${lines})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(APPEND faults "  ${rel}: ${l}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "lower layers include engine/interp:\n${faults}")
endif()
