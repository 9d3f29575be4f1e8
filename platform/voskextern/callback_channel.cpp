// SendMsg: synchronous dispatch to the handler a host registered for a handle.
#include <map>
#include <mutex>

#include "platform/voskextern/voskextern.h"

namespace {

struct entry {
  VoskMsgHandler handler;
  void* context;
};

std::mutex& table_mutex() {
  static std::mutex m;
  return m;
}

std::map<int32_t, entry>& table() {
  static std::map<int32_t, entry> t;
  return t;
}

}  // namespace

extern "C" int32_t VoskRegisterHandler(int32_t handle, VoskMsgHandler handler, void* context) {
  std::lock_guard<std::mutex> lock(table_mutex());
  if (handler == nullptr) {
    table().erase(handle);
  } else {
    table()[handle] = entry{handler, context};
  }
  return 0;
}

extern "C" void VoskUnregisterHandler(int32_t handle) {
  std::lock_guard<std::mutex> lock(table_mutex());
  table().erase(handle);
}

extern "C" int32_t SendMsg(int32_t handle, int32_t msg, int32_t* a, int32_t* b, char* text) {
  entry e{};
  {
    std::lock_guard<std::mutex> lock(table_mutex());
    auto it = table().find(handle);
    if (it == table().end()) return -1;
    e = it->second;
  }
  // The handler runs without the table lock so it may register or send.
  e.handler(e.context, handle, msg, a, b, text);
  return 0;
}
