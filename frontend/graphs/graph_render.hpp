// Graph scripts rendered to pictures by gnuplot: a driver script fixes the
// pngcairo terminal, the size and font presets and the two background
// rectangles, then loads a normalised copy of the script (the user's file is
// left as it is). gnuplot runs with an argument vector (never a shell), under
// a time limit, into a temporary picture that replaces the picture beside the
// script only when gnuplot succeeded. A script the program did not write is
// not rendered while it holds shell commands, pipes or the like, unless the
// caller has asked the user.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vk::fe {

struct GraphRenderRequest {
  QString script;        // the gnuplot command file
  QString temp_folder;   // where the driver script and the normalised copy go
  QString font_size;     // "Tiny", "Small", "Medium", "Large" (any case); others give 12 points
  QString picture_size;  // "Very Small" ... "Very Large" (any case) or "width,height"
  int line_thickness = 2;
  QString background = "e0e6ef";  // rrggbb of the whole picture, when the script sets none
  QString area = "ffffff";        // rrggbb of the plot area, when the script sets none
  int time_limit_ms = 20000;
  // The program wrote the script (the engine, the new-graph wizard), or the
  // user was asked and agreed to run what FindShellEscapes lists.
  bool trusted = false;
};

struct GraphRenderResult {
  bool failed = true;
  QString picture;  // the .png beside the script
  QString title;    // the script's title setting; empty when it has none
  QString error;    // why it failed (gnuplot's own message when it gave one)
  // Not rendered because the script reaches outside gnuplot: what it holds.
  // Ask the user, then render again with trusted set.
  QStringList shell_escapes;
  QString size_used;       // the pixel text of the terminal line
  QString font_size_used;  // the font size in points
};

GraphRenderResult RenderGnuplotScript(const GraphRenderRequest& request);

// The text of the script's last "set title" (empty when there is none).
QString GnuplotScriptTitle(const QByteArray& script);
// The picture a script renders to: the script's path with the extension .png.
QString GraphPicturePath(const QString& script);
// A text as a gnuplot string literal.
QString GnuplotQuoted(const QString& text);
// The window title of a graph: quotes and trailing blanks removed, each word
// capitalised, "Graph" when nothing is left.
QString GraphWindowTitle(const QString& title);
// Width and height of a PNG file from its header; false when it is none.
bool ReadPngSize(const QString& path, int& width, int& height);

}  // namespace vk::fe
