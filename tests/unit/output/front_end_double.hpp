// A test front end: a SendMsg handler registered for a window handle that
// records what the engine sends and answers the requests as the windowed
// front end does (queued command lines, stop requests, named queries).
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/voskextern/voskextern.h"

namespace vk_test {

struct received {
  std::int32_t msg;
  std::int32_t a;
  std::string text;  // up to the NUL for 0x464/0x5C2 and plain 0x568, else 130 characters
};

class front_end {
 public:
  explicit front_end(std::int32_t handle) : handle_(handle) {
    VoskRegisterHandler(handle, &dispatch, this);
  }
  ~front_end() { VoskUnregisterHandler(handle_); }
  front_end(const front_end&) = delete;
  front_end& operator=(const front_end&) = delete;

  std::vector<received> log;
  std::deque<std::string> lines;  // queued command lines for GETLINE
  int empty_replies = 0;          // GETLINE answers left unchanged before a line is handed over
  // With the queue empty a test front end ends the run ("STOP STOP") instead
  // of leaving the engine waiting for ever; counted here.
  bool stop_when_empty = false;
  int auto_stops = 0;
  bool stop_requested = false;  // STOPPOLL answers "STOP RESET"
  int stop_at_poll = 0;         // or the n-th STOPPOLL does (0: none)
  std::string winstate = "Multiple";
  std::deque<std::int32_t> continue_answers;  // B for successive NEXTNAME messages (then 1)
  std::string breakpoint_tag;                 // LINETAG answers B = 1 for this tag

  std::vector<std::string> texts(std::int32_t msg) const {
    std::vector<std::string> out;
    for (const received& r : log)
      if (r.msg == msg) out.push_back(r.text);
    return out;
  }

 private:
  static void dispatch(void* self, std::int32_t, std::int32_t msg, std::int32_t* a, std::int32_t* b,
                       char* text) {
    static_cast<front_end*>(self)->handle(msg, a, b, text);
  }

  void handle(std::int32_t msg, std::int32_t* a, std::int32_t* b, char* text) {
    received r{msg, *a, {}};
    if (msg == 0x464 || msg == 0x5C2)
      r.text = std::string(text, strnlen(text, 400));
    else if (msg == 0x568 && *a > 0)  // a plain named message: A is its length
      r.text = std::string(text, strnlen(text, static_cast<std::size_t>(*a)));
    else
      r.text = std::string(text, 130);
    log.push_back(r);
    *b = 1;
    switch (msg) {
      case 0x496:  // GETLINE: the line, CR, LF, two blanks, NULs
        if (*a == -1) {
          // Only a request to show the gathered output: queued lines stay.
        } else if (empty_replies > 0) {
          --empty_replies;
        } else if (!lines.empty() || stop_when_empty) {
          std::string reply = (lines.empty() ? std::string("STOP STOP") : lines.front()) + "\r\n  ";
          if (lines.empty())
            ++auto_stops;
          else
            lines.pop_front();
          std::memset(text, 0, 130);
          std::memcpy(text, reply.data(), reply.size() < 130 ? reply.size() : 130);
        }
        break;
      case 0x4C8:
        if (stop_at_poll > 0 && --stop_at_poll == 0) stop_requested = true;
        if (stop_requested) {
          std::memcpy(text, "STOP RESET", 10);
          stop_requested = false;
        } else {
          *b = 0;
        }
        break;
      case 0x55E: {
        std::string query(text, 130);
        std::memset(text, ' ', 130);
        if (query.rfind("GET_WINSTATE=", 0) == 0)
          std::memcpy(text, winstate.data(), winstate.size());
        break;
      }
      case 0x5C2:
        *b = r.text == breakpoint_tag ? 1 : 0;
        break;
      case 0x5C6:
        if (!continue_answers.empty()) {
          *b = continue_answers.front();
          continue_answers.pop_front();
        }
        break;
      default:
        break;
    }
  }

  std::int32_t handle_;
};

}  // namespace vk_test
