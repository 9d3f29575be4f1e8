// Callback senders: one SendMsg per message.
#include "engine/output/callbacks.hpp"

#include <cstring>

#include "engine/core/records.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk {

namespace {

// Set by every run's start-up from the caller's handle; not run state.
std::int32_t window_handle = 0;

// The addresses of a and b go out, not their values, so anything the receiver stores there reaches
// the caller's variables; SendMsg's result is returned unchanged.
std::int32_t send(std::int32_t handle, std::int32_t msg, char* text, std::int32_t& a,
                  std::int32_t& b) {
  return SendMsg(handle, msg, &a, &b, text);
}

std::int32_t send_prefixed(std::int32_t handle, std::string_view prefix, std::string_view text,
                           std::int32_t& a, std::int32_t& b) {
  // Lives on the stack, so the address sent below is good only until this function returns. It
  // carries no terminating zero: unused places stay blank.
  char buffer[callback_text_width];
  std::memset(buffer, ' ', sizeof buffer);
  // Capping n at the buffer size keeps the subtraction for rest from wrapping; a prefix that fills
  // the buffer leaves rest at 0 and the text is dropped.
  std::size_t n = prefix.size() < sizeof buffer ? prefix.size() : sizeof buffer;
  std::memcpy(buffer, prefix.data(), n);
  std::size_t rest = sizeof buffer - n;
  std::size_t m = text.size() < rest ? text.size() : rest;
  std::memcpy(buffer + n, text.data(), m);
  // Same message code as SMPUT, so only the leading prefix tells these texts apart.
  return send(handle, WM_ENGINE_PUTMSG, buffer, a, b);
}

}  // namespace

// This and the senders down to SMDATA pass t on as it stands, without copying, padding or cutting
// it.
std::int32_t SMOUT(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_PUTLINE, t, a, b);
}
std::int32_t SMLINE(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_GETLINE, t, a, b);
}
std::int32_t SMSTOP(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_STOPPOLL, t, a, b);
}
std::int32_t SMSTAT(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_STATUS, t, a, b);
}
std::int32_t SMGET(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_GETMSG, t, a, b);
}
std::int32_t SMPUT(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_PUTMSG, t, a, b);
}
std::int32_t SMBRKP(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_LINETAG, t, a, b);
}
std::int32_t SMCONT(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_NEXTNAME, t, a, b);
}
std::int32_t SMDATA(std::int32_t h, char* t, std::int32_t& a, std::int32_t& b) {
  return send(h, WM_ENGINE_PUTDATA, t, a, b);
}

std::int32_t SMACTV(std::int32_t h, std::string_view t, std::int32_t& a, std::int32_t& b) {
  return send_prefixed(h, "SM_PUTACTIVE=", t, a, b);
}
// The 15-character prefix counts against the width, so a title keeps at most callback_text_width -
// 15 characters and the excess is cut silently.
std::int32_t SMTITL(std::int32_t h, std::string_view t, std::int32_t& a, std::int32_t& b) {
  return send_prefixed(h, "SM_VOSKETTITLE=", t, a, b);
}
std::int32_t SMINF1(std::int32_t h, std::string_view t, std::int32_t& a, std::int32_t& b) {
  return send_prefixed(h, "SM_PUTINFO_1=", t, a, b);
}
std::int32_t SMINF2(std::int32_t h, std::string_view t, std::int32_t& a, std::int32_t& b) {
  return send_prefixed(h, "SM_PUTINFO_2=", t, a, b);
}

// Zero until set_callback_handle runs; the senders above use the handle passed to them, not this
// one.
std::int32_t callback_handle() { return window_handle; }
void set_callback_handle(std::int32_t handle) { window_handle = handle; }
// Calls the one-argument overload, not itself, and reads MACOM.MOS afresh each time.
bool window_mode() { return window_mode(MACOM.MOS); }

}  // namespace vk
