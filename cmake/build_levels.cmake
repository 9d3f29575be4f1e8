# Optimisation levels by part of the tree. A release build compiles at -O3,
# which the engine and the front end keep (the engine's command loop alone
# runs several times slower at -O2). The test programs' own code spends much
# of the cold build in the optimiser for nothing, so it compiles at -O0 (a
# later -O on the command line wins over the release one).

# Every target defined in a folder and the folders below it.
function(vk_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vk_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Adds compile options to the compiled targets below a folder, except those
# named in EXCEPT.
function(vk_compile_options_below dir)
  cmake_parse_arguments(arg "" "" "OPTIONS;EXCEPT" ${ARGN})
  vk_targets_below(${dir} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT t IN_LIST arg_EXCEPT)
      target_compile_options(${t} PRIVATE ${arg_OPTIONS})
    endif()
  endforeach()
endfunction()

function(vk_apply_build_levels)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR VK_SANITIZE)
    return()
  endif()
  # Test programs: their own code unoptimised, no debug tables (the code
  # they test is built as above). The fuzzer keeps the build's level.
  if(VK_BUILD_TESTS)
    vk_compile_options_below(${PROJECT_SOURCE_DIR}/tests OPTIONS -O0 -g0 EXCEPT script_fuzzer)
  endif()
endfunction()
