// "Graph Properties": the sheet of three pages (General, Axes, 3D Plots)
// over GraphPropertyValues. Apply and OK write the pages into the script,
// save and render it (through the callback); the caller restores the script
// on Cancel.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "frontend/graphs/graph_properties.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QButtonGroup;

namespace vk::fe {

class CGraphProperties : public QDialog {
  Q_OBJECT
 public:
  // render: saves the text to the script and renders it with the font-size
  // name and line width; true when it worked.
  CGraphProperties(
      const GraphPropertyValues& values, const std::string& script_text,
      std::function<bool(const std::string& text, const QString& font_size_name, int line_width)>
          render,
      QWidget* parent = nullptr);

  GraphPropertyValues values() const;
  const std::string& scriptText() const { return text_; }
  const QString& fontSizeName() const { return font_size_name_; }
  int lineWidth() const { return line_width_; }
  QTabWidget* tabs() const { return tabs_; }
  QLineEdit* titleEdit() const { return title_; }
  QPushButton* applyButton() const { return apply_button_; }

  // Applies every page: false (with the message shown) when a check or a
  // label refused, or the render failed.
  bool ApplyAndRender();
  void accept() override;

 private:
  QWidget* generalPage();
  QWidget* axesPage();
  QWidget* plotsPage();
  void chooseFont(int kind);
  void changed();
  void updateEnabling();
  void showMessage(const QString& message);

  GraphPropertyValues initial_;
  std::string text_;
  QString font_size_name_;
  int line_width_ = 2;
  std::function<bool(const std::string&, const QString&, int)> render_;
  QTabWidget* tabs_;
  QPushButton* apply_button_;
  // General.
  QLineEdit *title_, *box_width_;
  QCheckBox *grid_, *border_, *key_, *auto_box_, *key_outside_;
  QComboBox *line_style_, *clipping_, *key_box_, *font_size_;
  QButtonGroup *tics_, *orientation_, *position_;
  QPushButton *graph_colour_, *area_colour_;
  std::int32_t graph_colour_value_ = 0, area_colour_value_ = 0;
  // Axes.
  struct AxisControls {
    QLineEdit *label, *minimum, *maximum, *tics;
    QCheckBox *auto_range, *log, *reverse, *rotate, *mirror;
    QPushButton* font;
  } axes_[3];
  // 3D Plots.
  QCheckBox *parametric_, *surface_, *palette_, *no_contours_, *on_base_, *on_surface_;
  QButtonGroup *mapping_, *smoothing_;
};

}  // namespace vk::fe
