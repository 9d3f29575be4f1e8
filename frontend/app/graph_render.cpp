/*
 * Draws a gnuplot script as a PNG beside it by running the installed gnuplot on a small driver
 * file. The driver sets the terminal, the output file and an optional plot area colour, then loads
 * the script, which itself stays unchanged. The failed flag is cleared in the last step alone, so
 * each early return leaves an error text and the flag as it was.
 */
#include "frontend/app/graph_render.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>

#include "frontend/app/utility.hpp"

namespace vk::fe {

QString GnuplotQuoted(const QString& text) {
  QString s = "\"";
  for (QChar c : text) {
    if (c == '\\' || c == '"')
      s += '\\', s += c;
    else if (c == '`')
      s += "\\140";  // no command substitution
    else if (c.unicode() < 32)
      s += ' ';
    else
      s += c;
  }
  return s + '"';
}

// The last title line wins, as a later command replaces an earlier one: set title "A" followed by
// set title 'B' gives B. A null first group means the title stood in single quotes.
QString GnuplotScriptTitle(const QByteArray& script) {
  static const QRegularExpression title_line(
      R"re(^\s*set\s+title\s+(?:"((?:[^"\\]|\\.)*)"|'([^']*)'))re");
  QString title;
  for (const QByteArray& raw : script.split('\n')) {
    const auto m = title_line.match(QString::fromLocal8Bit(raw));
    if (m.hasMatch()) title = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
  }
  return title;
}

// Only the last extension is replaced: a.b.plt gives a.b.png in the same folder.
QString GraphPicturePath(const QString& script) {
  const QFileInfo fi(script);
  return fi.dir().filePath(fi.completeBaseName() + ".png");
}

// Turns a raw title into one for the window: "MY vosket PLOT" in quotes becomes My VOSKET Plot.
// The program's name is put back last, because the lowering and capitalising before it leave
// Vosket. A title of quotes and spaces only gives Graph.
QString GraphWindowTitle(const QString& raw) {
  QString t = raw;
  t.remove('"');
  while (t.endsWith(' ')) t.chop(1);
  if (t.isEmpty()) return "Graph";
  t = t.toLower();
  while (t.startsWith(' ')) t.remove(0, 1);
  for (int i = 0; i < t.size(); ++i)
    if (i == 0 || t[i - 1] == ' ') t[i] = t[i].toUpper();
  t.replace("Vosket", "VOSKET");
  return t;
}

namespace {

// Builds the terminal command from checked parts: size 640, 480 with font 12 and thickness 2 gives
// set terminal png font ",12" size 640,480 linewidth 2. A value that does not fit its pattern is
// left out, and a size that does not fit becomes 800,600.
QString terminal_line(const GraphRenderRequest& r) {
  static const QRegularExpression size_re(R"(^\s*(\d+)\s*,\s*(\d+)\s*$)");
  static const QRegularExpression colour_re(R"(^#?[0-9A-Fa-f]{6}$)");
  QString size = "800,600";
  const auto m = size_re.match(r.picture_size);
  if (m.hasMatch()) size = m.captured(1) + ',' + m.captured(2);
  QString font;
  bool numeric = false;
  const int points = r.font_size.toInt(&numeric);
  if (numeric && points > 0)
    font = QString(" font \",%1\"").arg(points);
  else if (QStringList{"tiny", "small", "medium", "large", "giant"}.contains(r.font_size.toLower()))
    font = ' ' + r.font_size.toLower();
  QString t = "set terminal png" + font + " size " + size;
  if (r.line_thickness > 0) t += QString(" linewidth %1").arg(r.line_thickness);
  if (colour_re.match(r.background).hasMatch())
    t += " background \"#" + QString(r.background).remove('#') + '"';
  return t;
}

}  // namespace

GraphRenderResult RenderGnuplotScript(const GraphRenderRequest& r) {
  GraphRenderResult result;
  const QFileInfo script(r.script);
  QFile in(r.script);
  if (!in.open(QIODevice::ReadOnly)) {
    result.error = "cannot read " + r.script;
    return result;
  }
  result.title = GnuplotScriptTitle(in.readAll());
  const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
  if (gnuplot.isEmpty()) {
    result.error = "gnuplot is not installed";
    return result;
  }
  result.picture = GraphPicturePath(r.script);

  // The picture is drawn into a private file in the script's folder and
  // renamed over the old picture only once gnuplot has finished well.
  QTemporaryFile picture(script.dir().filePath(".vkgraph-XXXXXX.png"));
  QTemporaryFile driver(QDir(r.temp_folder.isEmpty() ? QDir::tempPath() : r.temp_folder)
                            .filePath("vkwplt-XXXXXX.tmp"));
  if (!picture.open() || !driver.open()) {
    result.error = "cannot create a temporary file";
    return result;
  }
  // Closed but not deleted: the name stays reserved, and gnuplot opens the file by that name.
  picture.close();
  QString text = terminal_line(r) + '\n';
  text += "set output " + GnuplotQuoted(picture.fileName()) + '\n';
  static const QRegularExpression colour_re(R"(^#?[0-9A-Fa-f]{6}$)");
  if (colour_re.match(r.area).hasMatch())
    text += "set object 99 rectangle from graph 0,0 to graph 1,1 behind fillcolor rgb \"#" +
            QString(r.area).remove('#') + "\" fillstyle solid noborder\n";
  text += "load " + GnuplotQuoted(script.absoluteFilePath()) + '\n';
  driver.write(text.toUtf8());
  // Closing writes out the buffered text, so gnuplot reads the whole driver.
  driver.close();

  QProcess p;
  p.setWorkingDirectory(script.absolutePath());  // data files are named relative to the script
  // A script that reads standard input meets its end at once instead of waiting until the time
  // limit.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(gnuplot, {driver.fileName()});
  if (!p.waitForStarted(5000)) {
    result.error = "gnuplot could not be started";
    return result;
  }
  if (!p.waitForFinished(r.time_limit_ms)) {
    p.kill();
    p.waitForFinished(2000);
    result.error = "gnuplot did not finish in time";
    return result;
  }
  // What gnuplot printed becomes the error text if the run turns out to have failed.
  const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  // The picture file was created empty, so a size of zero means nothing was drawn even when
  // gnuplot reports success.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
      QFileInfo(picture.fileName()).size() == 0) {
    result.error = said.isEmpty() ? "gnuplot drew no picture" : said;
    return result;
  }
  // The picture is the user's file like the script beside it (the temporary
  // file was created private).
  picture.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
  // rename(2) replaces the old picture in one step.
  if (std::rename(QFile::encodeName(picture.fileName()).constData(),
                  QFile::encodeName(result.picture).constData()) != 0) {
    result.error = "cannot write " + result.picture;
    return result;
  }
  // The picture now has its final name, so the destructor has nothing left to delete; on the
  // earlier returns it removes the unfinished file.
  picture.setAutoRemove(false);
  result.failed = false;
  return result;
}

}  // namespace vk::fe
