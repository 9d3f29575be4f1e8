#include "frontend/app/version_check.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>

namespace vk::fe {

QByteArray extract_xml(const QByteArray& reply) {
  const int at = reply.toLower().indexOf("<?xml ");
  return at < 0 ? QByteArray() : reply.mid(at);
}

VersionInfo parse_version_reply(const QByteArray& reply) {
  // The first top-level VOSKET:Version; its first child named VOSKET:Latest
  // (in any case) carries the numbers as attributes, a missing one read as 0.
  QByteArray xml_text = extract_xml(reply.left(kVersionReplyLimit));
  // The declaration is taken as found, in any case: the reader sees what follows it.
  const int declaration_end = xml_text.indexOf("?>");
  if (declaration_end < 0) return {};
  xml_text.remove(0, declaration_end + 2);
  QXmlStreamReader xml(xml_text);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd() && !xml.isStartElement()) xml.readNext();
  if (!xml.isStartElement() || xml.qualifiedName() != QLatin1String("VOSKET:Version")) return {};
  while (xml.readNextStartElement()) {
    if (xml.qualifiedName().compare(QLatin1String("VOSKET:Latest"), Qt::CaseInsensitive) != 0) {
      xml.skipCurrentElement();
      continue;
    }
    auto number = [&xml](const char* name) {
      // Leading digits, as "%d" reads them; anything else is 0.
      const QString text = xml.attributes().value(QLatin1String(name)).toString().trimmed();
      int end = 0;
      if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
      while (end < text.size() && text[end].isDigit()) ++end;
      return text.left(end).toInt();
    };
    VersionInfo v;
    v.major = number("Major");
    v.minor = number("Minor");
    v.sub_minor = number("SubMinor");
    // A document cut short before the end of its root gives nothing.
    while (!xml.atEnd()) xml.readNext();
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) return {};
    return v;
  }
  return {};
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
    const VersionInfo v = parse_version_reply(reply->read(kVersionReplyLimit));
    if (v.valid()) emit checked(v);
  });
  return true;
}

}  // namespace vk::fe
