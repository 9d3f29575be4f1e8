#include "engine/output/user_stop.hpp"

#include <cstdint>
#include <cstring>

#include "engine/core/run_record.hpp"
#include "engine/output/callbacks.hpp"

namespace vk {

namespace {

// Lines sent between two questions for a stop. An answer without a stop is
// given by the host without the front end's thread, so asking costs about as
// much as sending a line; a stop is then seen within a few hundred lines.
constexpr int lines_per_poll = 32;

struct user_stop_state {
  int lines_since_poll = 0;
  bool pending = false;
};
run_record<user_stop_state> user_stop;

}  // namespace

bool poll_stop_while_printing() {
  if (user_stop.pending) return true;
  if (!window_mode() || ++user_stop.lines_since_poll < lines_per_poll) return false;
  user_stop.lines_since_poll = 0;
  char reply[callback_text_width];
  std::memset(reply, ' ', sizeof reply);
  std::int32_t a = 0, b = 0;
  SMSTOP(callback_handle(), reply, a, b);
  user_stop.pending = std::memcmp(reply, "STOP RESET", 10) == 0;
  return user_stop.pending;
}

bool stop_pending() { return user_stop.pending; }

bool take_pending_stop() {
  const bool pending = user_stop.pending;
  user_stop.pending = false;
  user_stop.lines_since_poll = 0;
  return pending;
}

}  // namespace vk
