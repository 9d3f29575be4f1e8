#include "frontend/app/version_check.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>

namespace vk::fe {

VersionInfo parse_version_reply(const QByteArray& reply) {
  VersionInfo v;
  const int start = reply.indexOf('<');
  if (start < 0) return v;
  QXmlStreamReader xml(reply.mid(start));
  xml.setNamespaceProcessing(false);
  bool in_version = false, in_latest = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.qualifiedName().toString();
      if (name == "VOSKET:Version")
        in_version = true;
      else if (name == "VOSKET:Latest" && in_version)
        in_latest = true;
      else if (in_latest && (name == "Major" || name == "Minor" || name == "SubMinor")) {
        bool ok = false;
        const int n = xml.readElementText().trimmed().toInt(&ok);
        if (!ok) return {};
        (name == "Major" ? v.major : name == "Minor" ? v.minor : v.sub_minor) = n;
      }
    } else if (xml.isEndElement()) {
      const QString name = xml.qualifiedName().toString();
      if (name == "VOSKET:Latest") in_latest = false;
      if (name == "VOSKET:Version") in_version = false;
    }
  }
  if (xml.hasError() && !v.valid()) return {};
  return v;
}

QString version_url(const QString& host_setting) {
  const QString host = host_setting.trimmed();
  if (host.isEmpty()) return {};
  QUrl url = host.contains("://") ? QUrl(host) : QUrl("https://" + host);
  if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty()) return {};
  QString path = url.path();
  if (!path.endsWith('/')) path += '/';
  url.setPath(path + "version.xml");
  return url.toString();
}

VersionCheck::VersionCheck(QObject* parent)
    : QObject(parent), net_(new QNetworkAccessManager(this)) {}

bool VersionCheck::start(const QString& host_setting, int timeout_ms) {
  const QString url = version_url(host_setting);
  if (url.isEmpty()) return false;
  QNetworkRequest req{QUrl(url)};
  req.setTransferTimeout(timeout_ms);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = net_->get(req);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return;  // nothing is shown
    const VersionInfo v = parse_version_reply(reply->read(64 * 1024));
    if (v.valid()) emit checked(v);
  });
  return true;
}

}  // namespace vk::fe
