// The version check: one HTTPS request for version.xml after start-up, off
// unless a host is configured. It never blocks start-up.
#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace vk::fe {

struct VersionInfo {
  int major = -1, minor = -1, sub_minor = -1;
  bool valid() const { return major >= 0 && minor >= 0 && sub_minor >= 0; }
};

// At most this much of a reply is read.
inline constexpr int kVersionReplyLimit = 10000;
// The reply from its first "<?xml " (in any case) on; empty when there is none.
QByteArray extract_xml(const QByteArray& reply);
// Reads the newest version from the reply: the Major, Minor and SubMinor
// attributes of the VOSKET:Latest element under the root VOSKET:Version.
VersionInfo parse_version_reply(const QByteArray& reply);

// The address asked for a host setting; empty when the check is off or the
// setting names another scheme than HTTPS.
QString version_url(const QString& host_setting);

class VersionCheck : public QObject {
  Q_OBJECT
 public:
  explicit VersionCheck(QObject* parent = nullptr);
  // Starts the request; false when no host is configured (nothing is sent).
  bool start(const QString& host_setting, int timeout_ms = 5000);

 signals:
  void checked(vk::fe::VersionInfo latest);

 private:
  QNetworkAccessManager* net_ = nullptr;
};

}  // namespace vk::fe
