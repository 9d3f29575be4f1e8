/*
 * Looks themes up in a fixed table and flips the frame between normal and full screen, with one
 * kept layout serving both directions.
 */
#include "frontend/app/frame_look.hpp"

#include <iterator>

namespace vk::fe {

namespace {

const ThemeLook kLooks[] = {
    {kThemeStandard, "&Standard", "", false, true, 5},
    {kThemeClassic, "&Classic", "Windows", false, false, 0},
    {kThemeDark, "&Dark", "Fusion", true, false, 0},
};

}  // namespace

const ThemeLook& LookOfTheme(int id) {
  for (const ThemeLook& l : kLooks)
    if (l.id == id) return l;
  return kLooks[0];
}

const ThemeLook* ThemeLooks(int& count) {
  count = int(std::size(kLooks));
  return kLooks;
}

void FullScreenSwitch::toggle(FullScreenHost& host) {
  full_screen_ = !full_screen_;
  // Taken before the layout below is replaced, or the next switch would bring back the wrong one.
  // Only the first switch finds kept_layout_ empty.
  const QByteArray leaving = host.saveLayout();
  if (!kept_layout_.isEmpty())
    host.restoreLayout(kept_layout_);
  else
    host.hideBarsAndPanes();
  kept_layout_ = leaving;
  if (full_screen_) {
    saved_rect_ = host.frameRect();
    host.showFullScreen();
  } else {
    host.showNormalAt(saved_rect_);
  }
}

}  // namespace vk::fe
