# Fails when the windowed program's run state changes anywhere but in the run
# controller and the callback handler. The windows ask the controller for a
# named transition; they never set the engine state, run mode, pending action
# or output kind themselves, nor write the engine's queued input, line and
# stop buffers or the target of the current work.
#   cmake -DSOURCE_DIR=<project> -P check_run_state_owner.cmake

set(owners "frontend/base/run_controller.cpp" "frontend/base/callback_messages.cpp"
           "frontend/base/callback_messages.hpp")
set(fields "RunMode|PreviousRunMode|EngineState|PendingAction|PreviousPendingAction|OutputMode|PreviousOutputMode|PendingInput|LineBuffer|StopBuffer|Target")
# The names the run state goes by in the front end: st, st_, state_, state().
set(state "(^|[^A-Za-z0-9_])(st|st_|state_|state\\(\\))(\\.|->)")
set(patterns
    # a setter of the run state
    "(\\.|->)set(RunMode|EngineState|PendingAction|OutputMode)[ \t]*\\("
    # an assignment to a member of the run state
    "${state}(${fields})(\\.[a-z]+)?[ \t]*(=[^=]|\\+=)"
    # a buffer changed in place
    "${state}(PendingInput|LineBuffer|StopBuffer)\\.(clear|assign|append|erase|insert|replace|swap|resize|push_back)[ \t]*\\("
    # swapped with another member
    "swap[ \t]*\\([^)]*(\\.|->)(${fields})[ \t]*[,)]")

file(GLOB_RECURSE files ${SOURCE_DIR}/frontend/*.cpp ${SOURCE_DIR}/frontend/*.hpp
     ${SOURCE_DIR}/frontend/*.h)
set(faults "")
set(scanned 0)
foreach(f ${files})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  list(FIND owners "${rel}" owner)
  if(NOT owner EQUAL -1)
    continue()
  endif()
  math(EXPR scanned "${scanned} + 1")
  foreach(p ${patterns})
    file(STRINGS ${f} lines REGEX "${p}")
    foreach(l ${lines})
      string(STRIP "${l}" l)
      if(l MATCHES "^//")
        continue()
      endif()
      string(APPEND faults "  ${rel}: ${l}\n")
    endforeach()
  endforeach()
endforeach()
if(scanned EQUAL 0)
  message(FATAL_ERROR "no front-end sources found under ${SOURCE_DIR}/frontend")
endif()
if(faults)
  message(FATAL_ERROR
          "The run state changes outside the run controller and the callback handler; "
          "give the run controller a named transition instead:\n${faults}")
endif()
message(STATUS "the run state changes only through the run controller (${scanned} files)")
