// The main frame's look: the three themes of the View menu and the full-screen
// switch, which keeps the bars and panes of the other mode to bring them back.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

namespace vk::fe {

// The theme commands of the View menu.
inline constexpr int kThemeStandard = 55291;
inline constexpr int kThemeClassic = 55292;
inline constexpr int kThemeDark = 55293;

struct ThemeLook {
  int id = kThemeStandard;
  const char* menu_text = "";
  const char* style = "";      // the Qt style; empty: the one the program started with
  bool dark = false;           // a dark palette instead of the style's own
  bool explorer_trees = true;  // the trees draw their branch lines the explorer way
  int client_margin = 5;       // around the document area
};

// The look of a theme command; an unknown id gives the standard look.
const ThemeLook& LookOfTheme(int id);
// The theme commands in menu order.
const ThemeLook* ThemeLooks(int& count);

// What the frame does for the full-screen switch.
class FullScreenHost {
 public:
  virtual ~FullScreenHost() = default;
  // The toolbars and panes as they are shown now, and their return.
  virtual QByteArray saveLayout() const = 0;
  virtual void restoreLayout(const QByteArray& layout) = 0;
  // The first entry: every toolbar but the full-screen one hidden, every pane closed.
  virtual void hideBarsAndPanes() = 0;
  virtual QRect frameRect() const = 0;
  virtual void showFullScreen() = 0;
  virtual void showNormalAt(const QRect& rect) = 0;
};

class FullScreenSwitch {
 public:
  bool isFullScreen() const { return full_screen_; }
  // Enters or leaves full screen. Each switch keeps the layout it leaves, so
  // the next one brings that layout back.
  void toggle(FullScreenHost& host);
  // Leaves full screen when it is on (the frame closes: its placement is the normal one).
  void leave(FullScreenHost& host) {
    if (full_screen_) toggle(host);
  }

 private:
  bool full_screen_ = false;
  QRect saved_rect_;
  QByteArray kept_layout_;
};

}  // namespace vk::fe
