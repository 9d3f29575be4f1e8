// The numbers of the callback messages between the engine and the windowed
// front end, and the loader's notifications. Both sides include this header,
// so a number is written down once.
#pragma once

#include <cstdint>

namespace vk::msg {

// Engine -> front end, through SendMsg on the engine thread.
inline constexpr std::int32_t WM_ENGINE_PUTLINE = 0x464;   // an output line
inline constexpr std::int32_t WM_ENGINE_GETLINE = 0x496;   // next input line
inline constexpr std::int32_t WM_ENGINE_STOPPOLL = 0x4C8;  // stop poll
inline constexpr std::int32_t WM_ENGINE_STATUS = 0x4FF;    // status text
inline constexpr std::int32_t WM_ENGINE_GETMSG = 0x55E;    // named query
inline constexpr std::int32_t WM_ENGINE_PUTMSG = 0x568;    // named message name=value
inline constexpr std::int32_t WM_ENGINE_LINETAG = 0x5C2;   // line tag of the debugger
inline constexpr std::int32_t WM_ENGINE_NEXTNAME = 0x5C6;  // next watched variable name
inline constexpr std::int32_t WM_ENGINE_PUTDATA = 0x5CC;   // variable data

// Loader -> main frame.
inline constexpr std::int32_t WM_ENGINE_LOADFAILED = 0x1788;
inline constexpr std::int32_t WM_ENGINE_NOENTRY = 0x1789;
inline constexpr std::int32_t WM_ENGINE_STARTED = 0x178A;
inline constexpr std::int32_t WM_ENGINE_RETURNED = 0x178B;
inline constexpr std::int32_t WM_ENGINE_EXCEPTION = 0x178C;

// Front end's own thread messages, re-posted to the running script view.
inline constexpr std::int32_t TM_NAMES_DONE = 0x5A6;
inline constexpr std::int32_t TM_BREAKPOINT = 0x5A7;

// Width of the text buffer of most requests.
inline constexpr int callback_text_width = 130;

}  // namespace vk::msg
