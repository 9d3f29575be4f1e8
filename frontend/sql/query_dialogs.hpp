// The dialogs of the query windows: the connection dialog (an SQLite file, a
// PostgreSQL server, an ODBC data source), the table and view picker, the
// procedure picker and the Configure sheet of the query options.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "frontend/base/tree_prop_sheet.hpp"
#include "frontend/sql/connection_form.hpp"
#include "frontend/sql/list_sorter.hpp"
#include "frontend/sql/query_options.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace vk::fe {
class Profile;
}

namespace vk::sql {

class Connection;

class CConnectionDialog : public QDialog {
  Q_OBJECT
 public:
  // form: the fields shown at start (a retry edits the failed connection).
  explicit CConnectionDialog(const ConnectionForm& form, QWidget* parent = nullptr);
  ConnectionForm form() const;
  void accept() override;

  QComboBox* kindBox() const { return kind_; }
  QLineEdit* fileEdit() const { return file_; }
  QLineEdit* hostEdit() const { return host_; }
  QLineEdit* portEdit() const { return port_; }
  QLineEdit* databaseEdit() const { return database_; }
  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QComboBox* dsnBox() const { return dsn_; }

 private:
  QComboBox* kind_;
  QStackedWidget* pages_;
  QLineEdit *file_, *host_, *port_, *database_, *user_, *password_, *odbc_user_, *odbc_password_;
  QComboBox* dsn_;
};

// The picker's list rows as the sorter sees them.
class TreeRows : public SortableList {
 public:
  explicit TreeRows(QTreeWidget* tree) : tree_(tree) {}
  int count() const override;
  std::string text(int row, int column) const override;
  std::uintptr_t datum(int row) const override;
  void set_datum(int row, std::uintptr_t datum) override;
  void sort(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare) override;
  int InsertListRow(const std::string& text, int index);

 private:
  QTreeWidget* tree_;
};

// "Data Tables": tables and views of the connection; OK builds a select
// statement a chosen table (or, with Output Text only, the request for a
// view's text).
class CSelectTables : public QDialog {
  Q_OBJECT
 public:
  CSelectTables(Connection& connection, vk::fe::Profile* profile, QWidget* parent = nullptr);
  bool filled() const { return filled_; }
  void accept() override;

  std::string statement;            // the dialog's result
  std::string chosen_type;          // of the first chosen row
  std::string view_name;            // Output Text only with a view
  std::vector<std::string> params;  // values the view text request binds
  bool text_only = false;

  QTreeWidget* list() const { return list_; }
  QLineEdit* nameEdit() const { return name_; }
  QCheckBox* systemBox() const { return system_; }
  QCheckBox* viewsBox() const { return views_; }
  QCheckBox* textOnlyBox() const { return text_only_box_; }
  void sortBy(int column);

 private:
  bool fill();
  void textOnlyRule();
  void findTyped(const QString& text);

  Connection& connection_;
  vk::fe::Profile* profile_;
  QLineEdit* name_;
  QTreeWidget* list_;
  QCheckBox *system_, *views_, *text_only_box_;
  QPushButton *ok_, *cancel_;
  bool ascending_ = true;
  bool filled_ = false;
};

// "Procedures": the stored procedures of the connection; OK gives the
// chosen one's name (and schema).
class CProceduresDlg : public QDialog {
  Q_OBJECT
 public:
  CProceduresDlg(Connection& connection, QWidget* parent = nullptr);
  bool filled() const { return filled_; }
  void accept() override;

  std::string chosen_name;    // the dialog's result, as listed
  std::string chosen_schema;  // its schema
  std::string chosen_entry;   // the name as the catalog gives it

  QTreeWidget* list() const { return list_; }
  QLineEdit* nameEdit() const { return name_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  void sortBy(int column);

 private:
  bool fill();
  void findTyped(const QString& text);

  Connection& connection_;
  QLineEdit* name_;
  QTreeWidget* list_;
  QPushButton *ok_, *cancel_;
  bool ascending_ = true;
  bool filled_ = false;
};

class CChildFrameADC;

// "Go To" (modeless): moves the caret of the active query window's query or
// result text to a line; an empty line number turns Go To into Next, and
// Previous goes to the line before the caret's.
class CGoToDlg : public QDialog {
  Q_OBJECT
 public:
  // active: the active query window, or null.
  explicit CGoToDlg(std::function<CChildFrameADC*()> active, QWidget* parent = nullptr);
  // Shows the active view's line; true when that view is a result grid.
  bool RefreshFromActiveView();
  void OnGoTo();
  void OnPrevious();
  QLineEdit* lineEdit() const { return line_; }
  QPushButton* goButton() const { return go_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void typed();
  std::function<CChildFrameADC*()> active_;
  QLineEdit* line_;
  QPushButton *go_, *previous_, *close_;
  bool previous_flag_ = false;
  bool next_mode_ = false;
};

// "Provider Properties": runs a statement on the query window's connection
// and writes what the driver reports about the connection, the command, the
// row set and its first field into a text file in the temporary folder,
// which then opens in the desktop's program for text files.
class CDumpProviderProperties : public QDialog {
  Q_OBJECT
 public:
  explicit CDumpProviderProperties(CChildFrameADC& owner, QWidget* parent = nullptr);
  void accept() override;  // "Go..."
  QPlainTextEdit* statementEdit() const { return statement_; }
  // Opens the written file (tests answer it); the desktop's handler otherwise.
  std::function<bool(const QString& path)> open_file;
  QString writtenPath() const { return path_; }

 private:
  CChildFrameADC& owner_;
  QPlainTextEdit* statement_;
  QString path_;
};

// "Configure": the General page of the query options, in the page tree of
// the option sheets.
class COptionsSheet : public vk::fe::CTreePropSheet {
  Q_OBJECT
 public:
  explicit COptionsSheet(vk::fe::Profile* profile, QWidget* parent = nullptr);
  void accept() override;
  GeneralPage page;
  QLineEdit* timeoutEdit() const { return timeout_; }
  QLineEdit* cacheEdit() const { return cache_; }
  QComboBox* priorityBox() const { return priority_; }

 private:
  void show_page();
  vk::fe::Profile* profile_;
  QLineEdit *timeout_, *cache_;
  QComboBox* priority_;
};

}  // namespace vk::sql
