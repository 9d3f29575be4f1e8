# Fails when a folder of the engine includes a folder above it, or when a
# folder is not in the order at all. The order, from the bottom:
#   core; runtime; output; numlib; session; dataio (the data store and the
#   data files); the estimation road (engine/estimation); files (the file,
#   sample and workspace commands); expr (expressions and the generation
#   commands); the command families (engine/commands); regress (least
#   squares and the commands that use any family's last model: TEST,
#   FCAST); interp (the command loop and the command table); entry.
# Each folder may include itself and the folders below it, so no two
# folders include each other. A lower folder reaches anything above, where
# it must, through routines the upper one installs.
#   cmake -DSOURCE_DIR=<project> -P check_layers.cmake
set(order core runtime output numlib session dataio estimation files expr commands regress interp
          entry)

set(faults "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/engine ${SOURCE_DIR}/engine/*)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/engine/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources ${SOURCE_DIR}/engine/${folder}/*.cpp
       ${SOURCE_DIR}/engine/${folder}/*.hpp)
  list(FIND order "${folder}" rank)
  if(rank EQUAL -1)
    if(sources)
      string(APPEND faults "  engine/${folder} has sources but no place in the order\n")
    endif()
    continue()
  endif()
  foreach(f ${sources})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/")
    foreach(l ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/([^/\">]+)/.*$" "\\1" target
                           "${l}")
      list(FIND order "${target}" target_rank)
      if(target_rank GREATER rank OR target_rank EQUAL -1)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        string(APPEND faults "  ${rel} (${folder}) includes engine/${target}: ${l}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "engine folders include folders above them:\n${faults}")
endif()
