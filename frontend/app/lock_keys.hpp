// The state of the lock keys (Caps, Num, Scroll) for the status bar. Qt gives
// no portable way to read it; on X11 it comes from the keyboard extension,
// elsewhere (offscreen, Wayland) it is unknown and the indicators stay blank.
#pragma once

namespace vk::fe {

struct LockKeyState {
  bool known = false;
  bool caps = false, num = false, scroll = false;
};

LockKeyState QueryLockKeys();

}  // namespace vk::fe
