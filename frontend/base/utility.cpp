/*
 * Helpers for text, colours, paths and files that keep no state between calls. Larger ones build
 * on smaller ones: a unique copy asks for a free name, which in turn starts from the name without
 * its old number. Failures come back as false, -1 or an empty result, and no message is shown, so
 * the caller has to check.
 */
#include "frontend/base/utility.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

namespace vk::fe {

// Only one empty piece is dropped from the end: "a,b," gives a and b, "a,," gives a and an empty
// piece. Empty text gives an empty list.
QStringList SplitString(const QString& text, QChar delimiter) {
  QStringList out = text.split(delimiter);
  if (!out.isEmpty() && out.back().isEmpty()) out.removeLast();  // a final delimiter adds no piece
  return out;
}

// Red sits in the lowest byte, so 0x0000FF becomes "ff0000". The value -1 gives white, and the top
// byte is otherwise ignored.
QString ColourToHex(std::int32_t colour) {
  if (colour == -1) return QStringLiteral("ffffff");
  return QString::asprintf("%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                           (colour >> 16) & 0xFF);
}

// With seven characters the first is skipped without a look at it. "#ff8000" gives 255 | 128 << 8
// | 0 = 0x0080FF.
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

// Drops the folder, the last extension and a numbered ending: "out/plot_12.png" gives "plot".
// Digits right after the last underscore are enough, so "plot_2b" also gives "plot", while
// "plot_0" stays whole.
QString StripNumberSuffix(const QString& path) {
  QString name = QFileInfo(path).completeBaseName();
  const int us = name.lastIndexOf('_');
  if (us < 0) return name;
  static const QRegularExpression lead_number("^(\\d+)");
  auto m = lead_number.match(name.mid(us + 1));
  if (m.hasMatch() && m.captured(1).toLongLong() != 0) name.truncate(us);
  return name;
}

// A number is added even when path itself is free. For "out/plot_3.png" with plot_1.png already in
// the folder, the result is "out/plot_2.png". The names in used are compared without folder or
// letter case; the result is empty when all 9998 numbers are taken.
QString MakeUniqueFileName(const QString& path, bool keep_folder, QStringList& used) {
  QFileInfo info(path);
  // QFileInfo reports "." for a bare name; the folder is then left out so that the candidate stays
  // bare too.
  const QString folder = info.path() == "." && !path.contains('/') ? QString() : info.path() + '/';
  const QString stem = folder + StripNumberSuffix(path);
  const QString ext = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  for (int n = 1; n <= 9998; ++n) {
    const QString candidate = stem + "_" + QString::number(n) + ext;
    const QString name = QFileInfo(candidate).fileName();
    bool in_use = false;
    for (const QString& u : used)
      if (u.compare(name, Qt::CaseInsensitive) == 0) in_use = true;
    if (!QFileInfo::exists(candidate) && !in_use) {
      used << name;
      return keep_folder ? candidate : name;
    }
  }
  return {};
}

QString NormaliseLineBreaks(const QString& text, int form) {
  QString t = text;
  // The pair goes first, because replacing "\n" alone would leave its "\r" behind. A form other
  // than 0 or 1 leaves the "##" marks in the text.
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
    // A short write discards the temporary file, and the target keeps its old content.
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

void SplitStringInto(const QString& text, QChar delimiter, QStringList& list) {
  list += SplitString(text, delimiter);
}

QString& TrimRight(QString& text) {
  int n = text.size();
  while (n > 0 && text[n - 1].isSpace()) --n;
  text.truncate(n);
  return text;
}

QString& TrimString(QString& text) {
  text = text.trimmed();
  return text;
}

// Compares the folder parts as text without resolving them, so "a/x" and "./a/x" count as
// different folders.
bool ComparePaths(const QString& a, const QString& b) {
  return QFileInfo(a).path().compare(QFileInfo(b).path(), Qt::CaseInsensitive) == 0;
}

int CopyFileList(const QStringList& sources, const QStringList& targets,
                 const QString& source_folder, const QString& target_folder) {
  if (sources.size() != targets.size()) return -1;
  int copied = 0;
  for (int i = 0; i < sources.size(); ++i) {
    const QString to = QDir(target_folder).filePath(targets[i]);
    // QFile::copy does not overwrite, so an existing target has to go first. Copies made before a
    // failure stay in place.
    QFile::remove(to);
    if (!QFile::copy(QDir(source_folder).filePath(sources[i]), to)) return -1;
    ++copied;
  }
  return copied;
}

QString CopyFileUnique(const QString& source, const QString& target, bool make_unique) {
  QString to = target;
  if (make_unique) {
    // The list starts empty, so only files on disk can rule a name out.
    QStringList used;
    to = MakeUniqueFileName(target, true, used);
    if (to.isEmpty()) return {};
  }
  QFile::remove(to);
  return QFile::copy(source, to) ? to : QString();
}

bool RunProcessAndWait(const QString& program, const QStringList& arguments) {
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // A crash still sends finished, but a failed start does not, so only that error has to end the
  // loop here.
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) loop.quit();
  });
  process.start(program, arguments);
  // Waits without a time limit. A program may already have ended by the time this returns, and its
  // finished signal with it, so the state is checked before the loop is entered.
  if (!process.waitForStarted(-1)) return false;
  // Waits for the program or an event, whichever comes first: no spinning.
  if (process.state() != QProcess::NotRunning) loop.exec();
  // True means that the program was started; its exit code is not looked at.
  return true;
}

qint64 GetFileSize(const QString& path) {
  QFileInfo info(path);
  return info.exists() && info.isFile() ? info.size() : 0;
}

QStringList GetFileNames(const QStringList& paths) {
  QStringList out;
  for (const QString& p : paths) out << QFileInfo(p).fileName();
  return out;
}

QByteArray ReadTextFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ReadFileBytes(const QString& path, QByteArray& bytes) { bytes += ReadTextFile(path); }

// The result tells whether xdg-open was started, not whether it could open the path.
bool OpenWithShell(const QString& path) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

bool ContainsNoCase(const QStringList& list, const QString& text) {
  return list.contains(text, Qt::CaseInsensitive);
}

int FindNoCase(const QString& text, const QString& pattern, int start) {
  if (text.isEmpty() || pattern.isEmpty() || pattern.size() > text.size()) return -1;
  return static_cast<int>(text.indexOf(pattern, start, Qt::CaseInsensitive));
}

int ReverseFindText(const QString& text, const QString& pattern, int start) {
  if (pattern.isEmpty()) return -1;
  // Limits the search to the first start - 1 characters. In "abcabc", "abc" with start 6 searches
  // "abcab" and gives 1; with start 7 it searches all the text and gives 4.
  const int within = start - 1 >= text.size() ? static_cast<int>(text.size()) : start - 1;
  if (within < pattern.size()) return -1;
  const int p = static_cast<int>(text.left(within).lastIndexOf(pattern));
  return p < 0 ? -1 : p + 1;
}

int ReverseFindNoCase(const QString& text, const QString& pattern, int start) {
  if (text.isEmpty() || pattern.isEmpty() || pattern.size() > text.size()) return -1;
  return ReverseFindText(text.toLower(), pattern.toLower(), start);
}

QString ReplaceAll(const QString& text, const QString& from, const QString& to) {
  // Qt would match an empty pattern between all the characters, so the text is returned unchanged.
  if (from.isEmpty()) return text;
  QString out = text;
  return out.replace(from, to);
}

}  // namespace vk::fe
