# Optimisation levels by part of the tree. A release build compiles at -O3;
# only the engine's numerical kernels profit from it. The command
# controllers, the front end and above all the test programs spend most of
# the cold build in the optimiser for no measurable gain, so they compile at
# lower levels (a later -O on the command line wins over the release one).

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
  # The engine: the command controllers at -O2; the layers whose loops run
  # over the data (core arithmetic, run time, the numerical library, the
  # data store, the expression evaluator, the estimation road and the
  # nonlinear objective) at -O3.
  foreach(prec dp qp)
    target_compile_options(engine_${prec} PRIVATE -O2)
  endforeach()
  set(kernels "")
  foreach(folder core runtime numlib dataio expr estimation)
    file(GLOB_RECURSE found ${PROJECT_SOURCE_DIR}/engine/${folder}/*.cpp)
    list(APPEND kernels ${found})
  endforeach()
  list(APPEND kernels ${PROJECT_SOURCE_DIR}/engine/commands/nonlin/nl_objective.cpp)
  set_source_files_properties(${kernels} DIRECTORY ${PROJECT_SOURCE_DIR}/engine PROPERTIES COMPILE_OPTIONS -O3)
  # The front end is event code: -O2.
  if(TARGET vkfront_core)
    vk_compile_options_below(${PROJECT_SOURCE_DIR}/frontend OPTIONS -O2)
  endif()
  # Test programs: their own code unoptimised, no debug tables (the code
  # they test is built as above). The fuzzer keeps the build's level.
  if(VK_BUILD_TESTS)
    vk_compile_options_below(${PROJECT_SOURCE_DIR}/tests OPTIONS -O0 -g0 EXCEPT script_fuzzer)
  endif()
endfunction()
