/*
 * Asks the X server for three named keyboard indicators and leaves the state unknown when there is
 * no X11 display.
 */
#include "frontend/app/lock_keys.hpp"

#include <QGuiApplication>

#ifdef VK_HAVE_X11
#include <X11/XKBlib.h>

#include <array>
#endif

namespace vk::fe {

LockKeyState QueryLockKeys() {
  LockKeyState s;
#ifdef VK_HAVE_X11
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return s;
  // The indicators by name: their positions depend on the keyboard map.
  const std::array<const char*, 3> names = {"Caps Lock", "Num Lock", "Scroll Lock"};
  std::array<bool*, 3> into = {&s.caps, &s.num, &s.scroll};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // True asks for existing names only, so None means the server does not know this one.
    const Atom atom = XInternAtom(display, names[i], True);
    Bool on = False;
    if (atom != None && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
      *into[i] = on;
      // One answered indicator is enough for known; the others stay false.
      s.known = true;
    }
  }
#endif
  return s;
}

}  // namespace vk::fe
