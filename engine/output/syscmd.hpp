// SYSCMD: runs one operating-system command line for the engine. File
// delete, rename, copy, date and time are done by the engine itself; other
// lines run through /bin/sh -c with their output shown in the engine output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

void SYSCMD(std::string_view line);

// Start a program without waiting (XPROC1) or run it to its end (XPROC2);
// return the helper's status. Every program these routines start begins in
// the engine's work folder (FILE CD), not the process's directory.
std::int32_t XPROC1(const std::vector<std::string>& argv);
std::int32_t XPROC2(const std::vector<std::string>& argv);
// Run a shell line to its end with its standard output and error printed
// through the output buffer, line by line. Returns the exit status.
std::int32_t run_shell_captured(std::string_view line);
// Runs a program to its end with its output and error passed to sink.
std::int32_t run_captured(const std::vector<std::string>& argv,
                          void (*sink)(void* context, const char* data, std::int32_t length),
                          void* context);
std::int32_t XCOPYF(std::string_view from, std::string_view to);
std::int32_t XRENAM(std::string_view from, std::string_view to);

}  // namespace vk
