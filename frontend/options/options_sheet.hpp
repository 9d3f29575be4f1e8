// The Options sheet: a header with the sheet's title and description over
// the tab row of its six pages (General, Performance, Environment, Scripts,
// Graphs, Console). The values live in OptionsPages; the widgets only show
// and take them.
#pragma once

#include <QDialog>
#include <functional>

#include "frontend/options/options_pages.hpp"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vk::fe {

class Profile;
class RunController;

class COptionsDialog : public QDialog {
  Q_OBJECT
 public:
  COptionsDialog(const OptionsPages& pages, Profile& profile, RunController* run,
                 QWidget* parent = nullptr);
  OptionsPages pages() const;
  void accept() override;
  // Set on the Performance page: the four engine lines replace the pending input.
  void OnApplyLimits();
  QTabWidget* tabs() const { return tabs_; }
  QLineEdit* parEdit() const { return par_; }
  QLineEdit* sizeEdit() const { return size_; }
  QPushButton* setButton() const { return set_; }

 private:
  bool takeLimits(long long& par, long long& size);
  OptionsPages pages_;
  Profile& profile_;
  RunController* run_;
  QTabWidget* tabs_;
  QLineEdit *files_, *procedures_, *par_, *size_, *line_width_, *background_, *area_;
  QCheckBox *not_register_, *vertical_, *horizontal_, *autoload_, *not_ask_, *suppress_,
      *disable_groups_, *maximised_, *hide_messages_, *save_on_run_, *capitalise_, *whitespace_,
      *line_numbers_, *folding_, *breakpoints_, *syntax_, *talk_, *hide_graph_, *max_graph_,
      *alternate_;
  QButtonGroup *mode_, *posn_, *precision_;
  QComboBox *back_, *font_, *font_size_, *graph_size_, *graph_font_;
  QPushButton* set_;
  bool performance_shown_ = false;
};

// Tools > Options: opens the sheet and, on OK, stores and applies the values;
// restart is called when the precision changed.
void ShowOptions(QWidget* parent, Profile& profile, OptionValues& current, RunController* run,
                 long long par, long long size, const std::function<void()>& restart);

}  // namespace vk::fe
