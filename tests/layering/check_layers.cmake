# Fails when a layer of the engine includes a folder above it. The order,
# from the bottom: core and runtime; output; numlib; session; the
# estimation road (engine/estimation, with the data store of dataio it
# loads from); then the command families and the interpreter. Each layer
# below the families may include only the folders listed for it; it reaches
# anything above, where it must, through hooks the upper layer installs.
#   cmake -DSOURCE_DIR=<project> -P check_layers.cmake
set(allowed_core core runtime)
set(allowed_runtime core runtime)
set(allowed_output core runtime output)
set(allowed_numlib core runtime output numlib)
set(allowed_session core runtime output numlib session)
set(allowed_estimation core runtime output numlib session dataio estimation)
set(layers core runtime output numlib session estimation)

set(faults "")
foreach(layer ${layers})
  file(GLOB_RECURSE files ${SOURCE_DIR}/engine/${layer}/*.cpp ${SOURCE_DIR}/engine/${layer}/*.hpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/")
    foreach(l ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/([^/\">]+)/.*$" "\\1" folder "${l}")
      list(FIND allowed_${layer} "${folder}" at)
      if(at EQUAL -1)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        string(APPEND faults "  ${rel} (${layer}) includes engine/${folder}: ${l}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "engine layers include folders above them:\n${faults}")
endif()
