/*
 * Turns a gnuplot script into a PNG beside it. RenderGnuplotScript drives the work: it reads and
 * normalises the text, scans it when the request is not marked trusted, updates old syntax and
 * line widths, then writes a private copy and a driver script that loads that copy. gnuplot runs
 * on the driver and draws into a temporary picture, which is renamed into place at the end. The
 * GnuplotScript helpers change or inspect script text and do no rendering themselves. The small
 * functions before them serve titles, picture paths and PNG sizes.
 */
#include "frontend/graphs/graph_render.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "frontend/base/utility.hpp"
#include "frontend/graphs/gnuplot_sandbox.hpp"
#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe {

// Builds the literal one character at a time. Backslashes and quotes gain a backslash so they
// cannot end the string early, a backquote becomes the octal escape 140 (96, its character code),
// and control characters such as line breaks turn into blanks so the literal stays on one line.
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

// Each line is matched separately and a later match overwrites an earlier one, so the last title
// wins. The text comes back as written between its quotes, with escapes not resolved.
QString GnuplotScriptTitle(const QByteArray& script) {
  static const QRegularExpression title_line(
      R"re(^\s*set\s+title\s+(?:"((?:[^"\\]|\\.)*)"|'([^']*)'))re");
  QString title;
  for (const QByteArray& raw : script.split('\n')) {
    const auto m = title_line.match(QString::fromLocal8Bit(raw));
    // Group 1 is null when the title stood in apostrophes, and group 2 then holds it.
    if (m.hasMatch()) title = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
  }
  return title;
}

QString GraphPicturePath(const QString& script) {
  const QFileInfo fi(script);
  // The complete base name drops just the last extension, so "a.b.gnu" gives "a.b.png".
  return fi.dir().filePath(fi.completeBaseName() + ".png");
}

// Normalises the case of the whole title before capitalising, so "SALES by YEAR" becomes "Sales By
// Year". Words are split at blanks alone: a letter after a hyphen stays small.
QString GraphWindowTitle(const QString& raw) {
  QString t = raw;
  t.remove('"');
  while (t.endsWith(' ')) t.chop(1);
  // A title of nothing but blanks is already empty here, because the loop above strips from the
  // end.
  if (t.isEmpty()) return "Graph";
  t = t.toLower();
  while (t.startsWith(' ')) t.remove(0, 1);
  for (int i = 0; i < t.size(); ++i)
    if (i == 0 || t[i - 1] == ' ') t[i] = t[i].toUpper();
  // Lowering the case above also lowered this all-capital name, so its capitals are put back.
  t.replace("Vosket", "VOSKET");
  return t;
}

// Reads just the fixed start of the file and decodes no image data. On false, width and height
// keep the values the caller had in them.
bool ReadPngSize(const QString& path, int& width, int& height) {
  QFile png(path);
  if (!png.open(QIODevice::ReadOnly)) return false;
  // 24 bytes cover the 8-byte signature, the 4-byte chunk length, the name IHDR at 12, the width
  // at 16 and the height at 20.
  const QByteArray head = png.read(24);
  if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
    return false;
  // PNG stores numbers with the high byte first: the bytes 00 00 03 20 give 3 * 256 + 32 = 800.
  auto be32 = [&head](int at) {
    return int((uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8) |
               uchar(head[at + 3]));
  };
  width = be32(16);
  height = be32(20);
  return true;
}

namespace GnuplotScript {

// Rewrites two old gnuplot spellings into the current ones, in the text in memory; the caller
// decides where that text is written.
void SetDataStyle(std::string& text) {
  text = ReplaceAll(text, "set data style", "set style data");
  text = ReplaceAll(text, "set nokey", "set key off");
}

// The width on the first plot line that gives one with " lw " becomes the
// new width wherever the same " lw <number>" stands. Only the number is
// replaced: what follows it (a comma, the next option) stays, and a width
// that is no number ("lw w") is left alone.
bool SetLineWidth(std::string& text, int width) {
  // A script without a plot line, or without a width after it, is left unchanged and still counts
  // as success.
  const int plot = FindNoCase(text, "plot ", 0);
  if (plot < 0) return true;
  const int lw = FindNoCase(text, " lw ", plot);
  if (lw < 0) return true;
  auto number_char = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; };
  // Skips the four characters of " lw " and then runs over digits and points; if the end has not
  // moved, no number stood there.
  std::size_t end = std::size_t(lw) + 4;
  while (end < text.size() && number_char(text[end])) ++end;
  if (end == std::size_t(lw) + 4) return true;
  // The piece holds the old width with its prefix, for example " lw 2", and is the exact text
  // looked for below.
  const std::string piece = text.substr(std::size_t(lw), end - std::size_t(lw));
  const std::string by = FormatStdString(" lw %d", width);
  std::string out;
  std::size_t at = 0;
  // The search starts at the beginning of the text, so the same width in lines before the plot
  // command changes too.
  for (std::size_t p; (p = text.find(piece, at)) != std::string::npos;) {
    const std::size_t after = p + piece.size();
    out.append(text, at, p - at);
    // A number that merely begins like the old one is kept. With old width 2 and new width 3, "x
    // lw 2, y lw 2.5" becomes "x lw 3, y lw 2.5", because a point follows the second match.
    out += after < text.size() && number_char(text[after]) ? piece : by;
    at = after;
  }
  text = out.append(text, at, std::string::npos);
  return true;
}

// Compares with exact case, and anything unknown gets the size of "Small". SizeText below differs
// in both respects: it ignores case and returns an empty text for what it cannot read.
std::string SizePresetToPixels(const std::string& preset) {
  if (preset == "Very Small") return "320,240";
  if (preset == "Medium") return "800,600";
  if (preset == "Large") return "1024,768";
  if (preset == "Very Large") return "1280,960";
  return "640,480";
}

// Accepts a preset name or a pixel pair and returns a clean "width,height", so " 0800 , 600" gives
// "800,600". Empty means not understood, and callers put their own default in its place.
std::string SizeText(const std::string& preset) {
  static const char* const names[][2] = {{"Very Small", "320,240"},
                                         {"Small", "640,480"},
                                         {"Medium", "800,600"},
                                         {"Large", "1024,768"},
                                         {"Very Large", "1280,960"}};
  for (const auto& n : names)
    if (EqualsNoCase(preset, n[0])) return n[1];
  // A pixel text: two whole numbers of sensible size.
  static const QRegularExpression pixels(R"(^\s*(\d{1,5})\s*,\s*(\d{1,5})\s*$)");
  const auto m = pixels.match(QString::fromLatin1(preset.c_str()));
  if (!m.hasMatch()) return {};
  // At most five digits were matched, so the conversion to int cannot overflow.
  const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
  if (w < 16 || h < 16 || w > 10000 || h > 10000) return {};
  return std::to_string(w) + "," + std::to_string(h);
}

// The result goes straight into the terminal's font setting, so an unknown name gives the size of
// "Small" and not an empty text.
std::string FontSize(const std::string& preset) {
  if (EqualsNoCase(preset, "Tiny")) return "10";
  if (EqualsNoCase(preset, "Small")) return "12";
  if (EqualsNoCase(preset, "Medium")) return "14";
  if (EqualsNoCase(preset, "Large")) return "16";
  return "12";
}

namespace {

// A path as a gnuplot string in double quotes: backslashes and quotes
// escaped, backquotes written as their code so they run nothing.
std::string double_quoted(const QString& path) {
  std::string s = "\"";
  // Works on the encoded bytes of the file name, the form in which the system knows the file.
  for (char c : QFile::encodeName(path).toStdString()) {
    if (c == '\\' || c == '"')
      s += '\\', s += c;
    else if (c == '`')
      s += "\\140";
    else
      s += c;
  }
  return s + '"';
}

// In apostrophes nothing is substituted; an apostrophe is doubled.
std::string single_quoted(const QString& path) {
  std::string s(1, '\'');
  s += ReplaceAll(QFile::encodeName(path).toStdString(), "'", "''");
  s += '\'';
  return s;
}

}  // namespace

// The order of lines matters: "reset" comes first so it cannot undo the settings after it, and
// "load" comes last so terminal, output and backgrounds are in force when the script plots. The
// two colours are inserted as they are, so the caller must pass plain hex digits;
// RenderGnuplotScript gets them from colour_or.
std::string BuildDriverScript(const QString& script_path, const std::string& font_preset,
                              const std::string& size_preset, const std::string& background,
                              const std::string& area, const QString& output, const QString& load) {
  const PathParts p = SplitPath(script_path);
  const std::string eol = "\r\n";
  // The size stands unquoted in the terminal line. Passing it through SizeText lets nothing but
  // digits and a comma reach the command.
  std::string size = SizeText(size_preset);
  if (size.empty()) size = "800,600";
  std::string d;
  d += "reset" + eol;
  d += "cd " + double_quoted(p.drive + p.dir) + eol;
  d += "set terminal pngcairo size " + size + " enhanced font \"Verdana," + FontSize(font_preset) +
       "\" fontscale 0.9" + eol;
  d += "set size 1.0, 1.0" + eol;
  // A bare output name lands in the script's folder because of the "cd" above.
  d += "set output " + single_quoted(output) + eol;
  d += FormatStdString(
           "set object 1 rectangle from screen 0,0 to screen 1,1 fillcolor rgbcolor \"#%s\" "
           "behind fs noborder",
           background.c_str()) +
       eol;
  d += FormatStdString(
           "set object 2 rectangle from graph 0, graph 0 to graph 1, graph 1 fillcolor rgbcolor "
           "\"#%s\" behind fs noborder",
           area.c_str()) +
       eol;
  d += "load " + single_quoted(load) + eol;
  d += "quit" + eol;
  d += "exit" + eol + eol;
  return d;
}

namespace {

// The first character a gnuplot string gives, blanks skipped: in double
// quotes an escape ("\074", "\<") counts as the character it stands for.
char first_char(const std::string& inner, bool double_quoted) {
  // Gives 0 for an empty or blank string, which matches none of the characters the caller tests
  // for.
  std::size_t k = inner.find_first_not_of(" \t");
  if (k == std::string::npos) return 0;
  if (!double_quoted || inner[k] != '\\' || k + 1 >= inner.size()) return inner[k];
  if (inner[k + 1] >= '0' && inner[k + 1] <= '7') {
    int v = 0;
    // Reads up to three octal digits: for "\074" the value runs 0, 7, 7 * 8 + 4 = 60, which is
    // "<".
    for (std::size_t j = k + 1; j < inner.size() && j < k + 4 && inner[j] >= '0' && inner[j] <= '7';
         ++j)
      v = v * 8 + (inner[j] - '0');
    return static_cast<char>(v);
  }
  return inner[k + 1];
}

// gnuplot accepts shortened commands. A word matches when it is a prefix of the command and has at
// least the given length: with 2, "sy" matches "system" while "s" and "systems" do not.
bool abbreviates(const std::string& word, const char* command, std::size_t shortest) {
  return word.size() >= shortest && std::string(command).compare(0, word.size(), word) == 0;
}

}  // namespace

// Scans the text once, character by character, and returns a readable description of each kind of
// finding, listed once however often it occurs. Strings and comments are consumed whole, so a "#"
// inside a string starts no comment.
QStringList FindShellEscapes(const std::string& text) {
  QStringList found;
  auto note = [&found](const char* what) {
    if (!found.contains(what)) found << what;
  };
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // True while the next word or sign would begin a command. Blanks leave it as it is; other text
  // clears it.
  bool command_start = true;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r' || c == ';' || c == '{') {
      command_start = true;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (c == '#') {  // a comment runs to the end of its line
      while (i + 1 < n && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t from = i + 1;
      for (++i; i < n && text[i] != c && text[i] != '\n' && text[i] != '\r'; ++i)
        if (c == '"' && text[i] == '\\' && i + 1 < n && text[i + 1] != '\n') ++i;
      const std::string inner = text.substr(from, (i < n ? i : n) - from);
      const char first = first_char(inner, c == '"');
      if (first == '<' || first == '|')
        note("a pipe to or from a command (a file name beginning with < or |)");
      // Backquotes are substituted in double quotes, not in apostrophes.
      if (c == '"' && inner.find('`') != std::string::npos)
        note("command substitution (backquotes)");
      if (inner.find("%c") != std::string::npos) note("a character made from its code (%c)");
      // Stepping back lets the loop meet the line end itself and mark a new command.
      if (i < n && text[i] != c) --i;  // an unterminated string ends at the line end
      command_start = false;
      continue;
    }
    if (c == '`') note("command substitution (backquotes)");
    if (c == '@' && i + 1 < n &&
        (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_'))
      note("a macro (@) run as commands");
    // Elsewhere "!" is an operator, as in "!=" or a factorial, so it counts just at the start of a
    // command.
    if (command_start && c == '!') note("a shell command (!)");
    if (ident(c)) {
      std::size_t j = i;
      while (j < n && ident(text[j])) ++j;
      const std::string word = text.substr(i, j - i);
      // Tested at each position, since system can also be called as a function within an
      // expression.
      if (word == "system") note("system");
      if (word == "eval" || word == "evaluate") note("text run as commands (eval)");
      if (command_start) {
        if (abbreviates(word, "shell", 2)) note("a shell command (shell)");
        if (abbreviates(word, "system", 2)) note("system");
        if (abbreviates(word, "load", 1) || abbreviates(word, "call", 2))
          note("another script loaded (load, call)");
        if (abbreviates(word, "import", 2)) note("a plugin loaded (import)");
        if (abbreviates(word, "evaluate", 2)) note("text run as commands (eval)");
      }
      // The loop adds one, which puts it on the first character after the word.
      i = j - 1;
    }
    command_start = false;
  }
  return found;
}

// Looks at the leading words of each statement and names those that can write a file.
// RenderGnuplotScript uses it when the sandbox cannot confine both writes and processes.
QStringList FindFileWrites(const std::string& text) {
  QStringList found;
  auto note = [&found](const char* what) {
    if (!found.contains(what)) found << what;
  };
  // Statement by statement: the first words of each, in lower case.
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::size_t end = i;
    while (end < n && text[end] != '\n' && text[end] != '\r' && text[end] != ';') ++end;
    std::vector<std::string> words;
    std::string w;
    for (std::size_t k = i; k < end && words.size() < 3; ++k) {
      const unsigned char ch = static_cast<unsigned char>(text[k]);
      if (std::isalpha(ch) || ch == '_') {
        w += static_cast<char>(std::tolower(ch));
      } else {
        if (!w.empty()) words.push_back(w), w.clear();
        // What follows a quote or "#" is a file name, other text or a comment, so it yields no
        // words: set print "log.txt" gives just "set" and "print".
        if (ch == '#' || ch == '"' || ch == '\'') break;
      }
    }
    // A word that runs up to the end of the statement has met no separator and is still waiting
    // here.
    if (!w.empty() && words.size() < 3) words.push_back(w);
    if (!words.empty()) {
      const std::string& a = words[0];
      const std::string b = words.size() > 1 ? words[1] : std::string();
      if (abbreviates(a, "save", 2)) note("save");
      if (abbreviates(a, "history", 2)) note("history");
      if (abbreviates(a, "set", 2)) {
        if (abbreviates(b, "print", 2)) note("set print");
        if (abbreviates(b, "table", 3)) note("set table");
        if (!b.empty() && abbreviates(b, "output", 1)) note("set output");
        if (b == "fit") note("set fit logfile");
      }
    }
    i = end + 1;
  }
  return found;
}

}  // namespace GnuplotScript

namespace {

bool hex6(const std::string& c) {
  if (c.size() != 6) return false;
  for (unsigned char ch : c)
    if (!std::isxdigit(ch)) return false;
  return true;
}

// The script's own colour wins, then the requested one with "#" removed, then the fallback. Each
// candidate must be six hex digits, so "#e0e6ef" passes as "e0e6ef" and a colour name falls
// through.
std::string colour_or(const std::string& from_script, const QString& given, const char* fallback) {
  if (hex6(from_script)) return from_script;
  const std::string g = QString(given).remove('#').toStdString();
  return hex6(g) ? g : fallback;
}

}  // namespace

GraphRenderResult RenderGnuplotScript(const GraphRenderRequest& r) {
  namespace gs = GnuplotScript;
  // A result starts out as failed, so each early return below needs to set just the reason.
  GraphRenderResult result;
  const QFileInfo script(r.script);
  if (!script.isFile() || !script.isReadable()) {
    result.error = "cannot read " + r.script;
    return result;
  }
  std::string text = gs::NormaliseQuotes(r.script);
  result.title = QString::fromLocal8Bit(gs::ReadLabel(text, 0).c_str());
  if (gs::FindNoCase(text, "plot ", 0) < 0) {
    result.error = "the script has no plot command";
    return result;
  }
  // A script the program did not write runs confined: no process of its
  // own, no file written outside its folder. What the kernel cannot confine
  // here is found in the text and asked about.
  const QString folder = script.absolutePath();
  // Declared outside the block because it is applied much later, just before the process starts,
  // and it must outlive that process object.
  std::optional<GnuplotSandbox> sandbox;
  if (!r.trusted) {
    sandbox.emplace(folder);
    result.shell_escapes = gs::FindShellEscapes(text);
    if (!sandbox->confines_writes() || !sandbox->confines_processes())
      result.shell_escapes << gs::FindFileWrites(text);
    if (!result.shell_escapes.isEmpty()) {
      result.error = "the script runs commands outside gnuplot: " + result.shell_escapes.join(", ");
      return result;
    }
  }
  const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
  if (gnuplot.isEmpty()) {
    result.error = "gnuplot is not installed";
    return result;
  }
  // The path is filled in before a picture exists, so a caller must look at failed and not at this
  // field.
  result.picture = GraphPicturePath(r.script);
  gs::SetDataStyle(text);
  // A thickness of zero or less keeps the widths the script gives.
  if (r.line_thickness > 0) gs::SetLineWidth(text, r.line_thickness);

  // The normalised script goes to a private copy; the user's file stays as
  // it is. Each render has a driver and a copy of its own.
  const QString temp = r.temp_folder.isEmpty() ? QDir::tempPath() : r.temp_folder;
  QTemporaryFile copy(QDir(temp).filePath("vkwplt-XXXXXX.gnu"));
  QTemporaryFile driver(QDir(temp).filePath("vkwplt-XXXXXX.tmp"));
  // The picture is drawn into a private file in the script's folder and
  // renamed over the picture only once gnuplot has finished well.
  QTemporaryFile picture(script.dir().filePath(".vkgraph-XXXXXX.png"));
  if (!copy.open() || !driver.open() || !picture.open()) {
    result.error = "cannot create a temporary file";
    return result;
  }
  // Closing keeps the empty file and its name until the object is destroyed; gnuplot then writes
  // to it by name.
  picture.close();
  copy.write(text.data(), qint64(text.size()));
  copy.close();
  // No picture of an earlier script survives a failed render.
  QFile::remove(result.picture);

  const std::string background = colour_or(gs::GetBackgroundColour(text), r.background, "e0e6ef");
  const std::string area = colour_or(gs::GetAreaColour(text), r.area, "ffffff");
  const std::string size = r.picture_size.toStdString();
  const std::string d = gs::BuildDriverScript(
      script.absoluteFilePath(), r.font_size.toStdString(), size, background, area,
      QFileInfo(picture.fileName()).fileName(), QFileInfo(copy.fileName()).absoluteFilePath());
  // Repeats the driver's own fallback so that the reported size is the one drawn.
  result.size_used =
      QString::fromStdString(gs::SizeText(size).empty() ? "800,600" : gs::SizeText(size));
  result.font_size_used = QString::fromStdString(gs::FontSize(r.font_size.toStdString()));
  driver.write(d.data(), qint64(d.size()));
  // Closing flushes the text to disk before gnuplot reads it.
  driver.close();

  QProcess p;
  p.setWorkingDirectory(script.absolutePath());  // data files are named relative to the script
  // A script that waits for input meets end of file at once and does not hang until the time
  // limit.
  p.setStandardInputFile(QProcess::nullDevice());
  if (sandbox) sandbox->Apply(p);
  p.start(gnuplot, {driver.fileName()});
  if (!p.waitForStarted(5000)) {
    result.error = "gnuplot could not be started";
    return result;
  }
  if (!p.waitForFinished(r.time_limit_ms)) {
    p.kill();
    // Gives the killed process up to two seconds to end before its object is destroyed.
    p.waitForFinished(2000);
    result.error = "gnuplot did not finish in time";
    return result;
  }
  const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  // The temporary picture was created empty, so a size of zero means nothing was drawn even if
  // gnuplot ended normally.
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
  // The file now lives under its final name, so the object gives up deleting it. On the returns
  // above, it still removes the unfinished picture.
  picture.setAutoRemove(false);
  result.failed = false;
  return result;
}

}  // namespace vk::fe
