// Sending side of the callback messages to the front end. Each sender passes
// the window handle, the text and the integers A and B to SendMsg; the
// front end's reply comes back in the text and in B.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/voskextern/engine_messages.h"

namespace vk {

using msg::WM_ENGINE_GETLINE;
using msg::WM_ENGINE_GETMSG;
using msg::WM_ENGINE_LINETAG;
using msg::WM_ENGINE_NEXTNAME;
using msg::WM_ENGINE_PUTDATA;
using msg::WM_ENGINE_PUTLINE;
using msg::WM_ENGINE_PUTMSG;
using msg::WM_ENGINE_STATUS;
using msg::WM_ENGINE_STOPPOLL;

using msg::callback_text_width;

// A of a WM_ENGINE_GETLINE message that asks the front end only to show the
// output gathered so far (the flush under SET FLUSH, MACDEP operation 14):
// the engine wants no command line and discards the reply, so a front end
// must keep its queued lines for a later request (one with A = 0).
inline constexpr std::int32_t no_line_wanted = -1;

// Plain senders: text is the engine's buffer (130 characters unless the
// message says otherwise); the front end may write its reply into it. Every
// sender returns SendMsg's result: 0 when a front-end handler ran, -1 when
// none is registered for the handle.
std::int32_t SMOUT(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);   // 0x464
std::int32_t SMLINE(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);  // 0x496
std::int32_t SMSTOP(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);  // 0x4C8
std::int32_t SMSTAT(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);  // 0x4FF
std::int32_t SMGET(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);   // 0x55E
std::int32_t SMPUT(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);   // 0x568
std::int32_t SMBRKP(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);  // 0x5C2
std::int32_t SMCONT(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);  // 0x5C6
std::int32_t SMDATA(std::int32_t handle, char* text, std::int32_t& a, std::int32_t& b);  // 0x5CC

// Prefixed named messages (0x568): prefix + text, cut or blank-padded to 130.
std::int32_t SMACTV(std::int32_t handle, std::string_view text, std::int32_t& a,
                    std::int32_t& b);  // SM_PUTACTIVE=
std::int32_t SMTITL(std::int32_t handle, std::string_view text, std::int32_t& a,
                    std::int32_t& b);  // SM_VOSKETTITLE=
std::int32_t SMINF1(std::int32_t handle, std::string_view text, std::int32_t& a,
                    std::int32_t& b);  // SM_PUTINFO_1=
std::int32_t SMINF2(std::int32_t handle, std::string_view text, std::int32_t& a,
                    std::int32_t& b);  // SM_PUTINFO_2=

// The callback window handle of the current run (stored at start-up).
std::int32_t callback_handle();
void set_callback_handle(std::int32_t handle);

// True in the run modes that talk to the front end (30 and 33).
bool window_mode();

}  // namespace vk
