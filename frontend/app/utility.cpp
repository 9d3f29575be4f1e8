/*
 * Stateless helpers that split text, convert colours, name files and save them. They stand alone,
 * except that the unique name is built on the stripped one.
 */
#include "frontend/app/utility.hpp"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace vk::fe {

QStringList SplitString(const QString& text, QChar delimiter) {
  QStringList out = text.split(delimiter);
  if (!out.isEmpty() && out.back().isEmpty()) out.removeLast();  // a final delimiter adds no piece
  return out;
}

// Red is the lowest byte, so 0x0000FF gives "ff0000". The value -1 is read as white.
QString ColourToHex(std::int32_t colour) {
  if (colour == -1) return QStringLiteral("ffffff");
  return QString::asprintf("%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                           (colour >> 16) & 0xFF);
}

std::int32_t HexToColour(const QString& text) {
  QString digits;
  if (text.size() == 7)
    digits = text.mid(1);
  else if (text.size() == 6)
    digits = text;
  else
    return 0xFFFFFF;
  bool ok1, ok2, ok3;
  int r = digits.mid(0, 2).toInt(&ok1, 16), g = digits.mid(2, 2).toInt(&ok2, 16),
      b = digits.mid(4, 2).toInt(&ok3, 16);
  if (!ok1 || !ok2 || !ok3) return 0xFFFFFF;
  return r | (g << 8) | (b << 16);
}

// Only the digits right after the last underscore are tested: "plot_12" and "plot_3d" both give
// "plot", while "plot_0" stays whole because its number is zero.
QString StripNumberSuffix(const QString& path) {
  QString name = QFileInfo(path).completeBaseName();
  const int us = name.lastIndexOf('_');
  if (us < 0) return name;
  static const QRegularExpression lead_number("^(\\d+)");
  auto m = lead_number.match(name.mid(us + 1));
  if (m.hasMatch() && m.captured(1).toLongLong() != 0) name.truncate(us);
  return name;
}

QString MakeUniqueFileName(const QString& path, bool keep_folder, QStringList& used) {
  QFileInfo info(path);
  // QFileInfo reports "." as the folder of a bare name; leaving it out keeps the result bare too.
  const QString folder = info.path() == "." && !path.contains('/') ? QString() : info.path() + '/';
  const QString stem = folder + StripNumberSuffix(path);
  const QString ext = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  for (int n = 1; n <= 9998; ++n) {
    const QString candidate = stem + "_" + QString::number(n) + ext;
    const QString name = QFileInfo(candidate).fileName();
    bool in_use = false;
    for (const QString& u : used)
      if (u.compare(name, Qt::CaseInsensitive) == 0) in_use = true;
    // The list holds names without folders, so a name used for another folder is also passed over.
    if (!QFileInfo::exists(candidate) && !in_use) {
      used << name;
      return keep_folder ? candidate : name;
    }
  }
  // An empty result means that all numbers from 1 to 9998 were taken.
  return {};
}

QString NormaliseLineBreaks(const QString& text, int form) {
  QString t = text;
  // The pairs go first; otherwise the second pass would leave their carriage returns behind.
  t.replace("\r\n", "##");
  t.replace("\n", "##");
  if (form == 0) t.replace("##", "\r\n");
  if (form == 1) t.replace("##", "\n");
  return t;
}

bool WriteTextFile(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace vk::fe
