// The main frame's query windows: Data > Data Connector (Connect,
// Disconnect, Disconnect All, Configure), the list of open query windows
// (at most 512) and the opener of a data connection.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

class QMenu;

namespace vk::sql {
class CChildFrameADC;
class CGoToDlg;
}  // namespace vk::sql

namespace vk::fe {

class CMainFrame;
class CVOSKETWApp;

namespace cmd {
inline constexpr int ConnectorDisconnectAll = 55057;
inline constexpr int ConnectorDisconnect = 55058;
inline constexpr int FileNewDataConnection = 55059;
inline constexpr int ConnectorConfigure = 55060;
inline constexpr int ConnectorGoTo = 55063;
inline constexpr int DumpProviderProperties = 55066;
}  // namespace cmd

class SqlWindows : public QObject {
  Q_OBJECT
 public:
  SqlWindows(CMainFrame& frame, CVOSKETWApp& app, QMenu* data_menu);

  // Opens a query window on a connection (an empty string: the connection
  // dialog asks); with execute the query runs at once, else the Tables
  // dialog opens. Null when refused, cancelled or not connected.
  vk::sql::CChildFrameADC* OpenDataConnection(const QString& title,
                                              const std::string& connection_string,
                                              const std::string& database_name, bool execute,
                                              const QString& query);
  int count() const;
  QList<vk::sql::CChildFrameADC*> windows() const;

  void OnFileNewDataConnection();
  void OnConnectorDisconnect();
  void OnConnectorDisconnectAll();
  void OnConnectorConfigure();
  // Go To: the modeless dialog that moves the active query window's caret.
  void OnGoTo();
  vk::sql::CGoToDlg* goToDialog() const { return go_to_; }

 protected:
  // The frame's close: every query window is closed first (one that runs a
  // batch asks); the frame closes once the last has gone.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  vk::sql::CChildFrameADC* activeQueryWindow() const;
  void showStatus(const QString& text);

  CMainFrame& frame_;
  CVOSKETWApp& app_;
  QList<QPointer<vk::sql::CChildFrameADC>> windows_;
  bool disconnect_all_running_ = false;
  bool quit_pending_ = false;
  vk::sql::CGoToDlg* go_to_ = nullptr;
};

}  // namespace vk::fe
