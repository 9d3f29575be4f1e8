/*
 * Holds what a graph window knows about its script: the text, the grid, border and key switches,
 * and the chosen size, font and line width. Changes go into the text first, then to the script
 * file, and the caller receives the arguments for rendering it again. InitialUpdate must come
 * first, since it sets the path that saving and reloading use.
 */
#include "frontend/graphs/graph_view_state.hpp"

#include <QDir>
#include <algorithm>

#include "frontend/base/utility.hpp"
#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe {

namespace gs = GnuplotScript;

QString GraphDocumentPicturePath(const QString& script) { return gs::GetPicturePath(script); }

namespace {
// Ties each size name to its pixels and its menu command. Names are compared with exact case.
const struct {
  const char* name;
  const char* pixels;
  int command;
} kSizes[] = {{"Very Small", "320,240", 55108},
              {"Small", "640,480", 55109},
              {"Medium", "800,600", 55110},
              {"Large", "1024,768", 55111},
              {"Very Large", "1280,960", 55112}};
// The command numbers do not follow the order of the sizes, so they have to be looked up and
// cannot be calculated.
const struct {
  const char* name;
  int command;
} kFonts[] = {{"Tiny", 55276}, {"Small", 55277}, {"Medium", 55280}, {"Large", 55279}};
}  // namespace

// "Small" is also the answer for unknown pixels, so its row needs no match of its own.
QString GraphViewState::SizeNameFromPixels(const QString& pixels) {
  for (const auto& s : kSizes)
    if (pixels == s.pixels && QString(s.name) != "Small") return s.name;
  return "Small";
}

QString GraphViewState::PixelsOfSizeName(const QString& name) {
  return QString::fromStdString(gs::SizePresetToPixels(name.toStdString()));
}

// Loads the script and takes over the window's settings. The two int flags work once: a 1 is
// consumed and set to 0, so a second window does not act on it again. The result tells the caller
// whether to add the graph to the workspace.
bool GraphViewState::InitialUpdate(const QString& script_path, const QString& current_size,
                                   const QString& current_font_size, int line_thickness,
                                   int& opened_from_file, int& add_to_workspace) {
  script_path_ = script_path;
  text_ = gs::NormaliseQuotes(script_path);
  size_name_ = SizeNameFromPixels(current_size);
  font_size_name_ = current_font_size;
  line_width_ = line_thickness;
  if (opened_from_file == 1) {
    opened_from_file = 0;
    own_file_ = 1;
  }
  bool add = false;
  if (add_to_workspace == 1) {
    add_to_workspace = 0;
    add = true;
  }
  // The switches are read from the text just loaded, so the first toggle starts from what the
  // script really says.
  key_ = gs::IsKeyOn(text_);
  grid_ = gs::GetGrid(text_);
  border_ = gs::GetBorder(text_);
  return add;
}

GraphRenderArgs GraphViewState::current() const {
  return {font_size_name_, PixelsOfSizeName(size_name_), line_width_};
}

void GraphViewState::save() { gs::Save(script_path_, text_); }

// Text and switch change together, and the file is saved before the arguments are returned,
// because the renderer reads the script from disk. The key and border toggles follow the same
// order.
GraphRenderArgs GraphViewState::ToggleGrid() {
  gs::SetGrid(text_, !grid_);
  grid_ = !grid_;
  save();
  return current();
}

GraphRenderArgs GraphViewState::ToggleKey() {
  gs::SetKeyOn(text_, !key_);
  key_ = !key_;
  save();
  return current();
}

GraphRenderArgs GraphViewState::ToggleBorder() {
  gs::SetBorder(text_, !border_);
  border_ = !border_;
  save();
  return current();
}

// Gives arguments for the named size without storing it; size_name_ stays as it was.
GraphRenderArgs GraphViewState::SizePresetArgs(const QString& name) const {
  return {font_size_name_, PixelsOfSizeName(name), line_width_};
}

GraphRenderArgs GraphViewState::FontPresetArgs(const QString& name) const {
  // The size goes as the preset's name, which the renderer maps itself.
  return {name, size_name_, line_width_};
}

GraphRenderArgs GraphViewState::RefreshArgs() const { return current(); }

// Unchanged text returns false and writes nothing, so the caller can skip the render.
bool GraphViewState::ApplySource(const std::string& text) {
  if (text == text_) return false;
  text_ = text;
  save();
  return true;
}

void GraphViewState::SaveText(const std::string& text) {
  text_ = text;
  save();
}

// Takes over the results of the properties sheet in memory and does not save them here.
void GraphViewState::TakeProperties(const std::string& text, bool grid, bool border, bool key,
                                    const QString& font_size_name, int line_width) {
  text_ = text;
  grid_ = grid;
  border_ = border;
  key_ = key;
  font_size_name_ = font_size_name;
  line_width_ = line_width;
}

const std::string& GraphViewState::ReloadText() {
  text_ = gs::NormaliseQuotes(script_path_);
  return text_;
}

// Returns 1 on success. On 0 nothing was copied and the text in memory is unchanged.
int GraphViewState::CopyScriptTo(const QString& source, const QString& destination,
                                 bool make_unique) {
  const QString written = gs::CopyWithDataTo(source, destination, make_unique);
  if (written.isEmpty()) return 0;
  // The copy actually written, which under a unique name is not the chosen
  // path: reading the chosen file would bring an unrelated script into this
  // window, to be saved over its graph by the next change.
  text_ = gs::NormaliseQuotes(written);
  return 1;
}

QString GraphViewState::SnapshotPath(const QString& document_path) {
  QStringList taken;
  return MakeUniqueFileName(document_path, true, taken);
}

// Reads the script from disk again, so text in memory is replaced by the saved state. Paths come
// back sorted and without repeats; the optional list gets the names as the script writes them, in
// the same order.
QStringList GraphViewState::DataFiles(QStringList* references) {
  text_ = gs::NormaliseQuotes(script_path_);
  std::vector<std::string> refs;
  gs::FindDataReferences(text_, refs);
  std::sort(refs.begin(), refs.end());
  // unique removes just neighbouring repeats, hence the sort before it: b, a, b becomes a, b, b
  // and then a, b.
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  const QString folder = gs::SplitPath(script_path_).dir;
  QStringList paths;
  for (const std::string& r : refs) {
    const QString name = QString::fromLocal8Bit(r.c_str());
    // Relative names are resolved against the script's folder; QDir returns an absolute name
    // unchanged.
    paths << QDir(folder.isEmpty() ? "." : folder).filePath(name);
    if (references) *references << name;
  }
  return paths;
}

int GraphViewState::SizeCommand() const {
  for (const auto& s : kSizes)
    if (size_name_ == s.name) return s.command;
  // An unknown name selects the command of "Medium".
  return 55110;
}

int GraphViewState::FontSizeCommand() const {
  for (const auto& f : kFonts)
    if (font_size_name_ == f.name) return f.command;
  // 0 means that no font command matches, for instance when the name differs in case.
  return 0;
}

}  // namespace vk::fe
