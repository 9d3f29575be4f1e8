// Graph scripts rendered to pictures by gnuplot: run with an argument vector
// (never a shell), under a time limit, into a temporary picture that is
// renamed beside the script only when gnuplot succeeded.
#pragma once

#include <QByteArray>
#include <QString>

namespace vk::fe {

struct GraphRenderRequest {
  QString script;        // the gnuplot command file
  QString temp_folder;   // where the driver script is written
  QString font_size;     // "small", "medium", "large" ... or a point size
  QString picture_size;  // "width,height" in pixels
  int line_thickness = 2;
  QString background = "e0e6ef";  // rrggbb of the whole picture
  QString area = "ffffff";        // rrggbb of the plot area
  int time_limit_ms = 20000;
};

struct GraphRenderResult {
  bool failed = true;
  QString picture;  // the .png beside the script
  QString title;    // the script's title setting; empty when it has none
  QString error;    // why it failed (gnuplot's own message when it gave one)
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

}  // namespace vk::fe
