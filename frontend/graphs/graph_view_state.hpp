// The state of one graph window without its widgets: the script text every
// writer works on, the size and font-size presets, the line width and the
// Grid, Key and Border switches. Each changing command edits the text, saves
// it to the script path and gives back what to render with; the window
// renders through the application and reloads its picture when that worked.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace vk::fe {

// What a render is asked with: font-size name, size (a preset name or a
// pixel text) and line width.
struct GraphRenderArgs {
  QString font_size;
  QString size;
  int line_width = 2;
};

// The picture of a graph document: the script's path with the extension
// .png (the script's own letter case kept).
QString GraphDocumentPicturePath(const QString& script);

class GraphViewState {
 public:
  // The initial update: the text from the script, the presets and line width
  // from the current render settings. opened_from_file and add_to_workspace
  // are the one-shot flags, read and cleared here; true when the window is to
  // run Add to Workspace now.
  bool InitialUpdate(const QString& script_path, const QString& current_size,
                     const QString& current_font_size, int line_thickness, int& opened_from_file,
                     int& add_to_workspace);

  // "320,240" and its siblings to a size preset name, "Small" for any other.
  static QString SizeNameFromPixels(const QString& pixels);
  static QString PixelsOfSizeName(const QString& name);

  // The switches: write, flip, save; the render to ask for.
  GraphRenderArgs ToggleGrid();
  GraphRenderArgs ToggleKey();
  GraphRenderArgs ToggleBorder();
  // The presets: the render to ask for; the name is taken afterwards with
  // TakeSize / TakeFontSize (also when the render failed).
  GraphRenderArgs SizePresetArgs(const QString& name) const;
  void TakeSize(const QString& name) { size_name_ = name; }
  GraphRenderArgs FontPresetArgs(const QString& name) const;
  void TakeFontSize(const QString& name) { font_size_name_ = name; }
  GraphRenderArgs RefreshArgs() const;

  // The source dialog ended with OK: a changed text is saved and taken;
  // true when the window is to render again.
  bool ApplySource(const std::string& text);
  // The source dialog's Apply and Cancel, and the properties sheet's Cancel:
  // the text is saved and taken as it is.
  void SaveText(const std::string& text);
  // The properties sheet ended with OK (it has saved and rendered already).
  void TakeProperties(const std::string& text, bool grid, bool border, bool key,
                      const QString& font_size_name, int line_width);
  // Re-reads the script file (the properties sheet starts from it).
  const std::string& ReloadText();
  GraphRenderArgs CurrentArgs() const { return current(); }
  // Copies the script with its data files; on success the text is read back
  // from the file actually written. 1 or 0.
  int CopyScriptTo(const QString& source, const QString& destination, bool make_unique);
  // The path a snapshot of the document's path is written to.
  static QString SnapshotPath(const QString& document_path);
  // The data files the script reads (sorted, each once): their full paths
  // and the references as written.
  QStringList DataFiles(QStringList* references = nullptr);

  bool CanAddToWorkspace(int pending_action) const {
    return pending_action == 0 && in_workspace_ == 0;
  }
  void MarkInWorkspace() { in_workspace_ = 1; }
  void MarkOwnFile() { own_file_ = 1; }
  // Command ids of the context menu's checked items (0 for none).
  int SizeCommand() const;
  int FontSizeCommand() const;

  const std::string& text() const { return text_; }
  const QString& scriptPath() const { return script_path_; }
  const QString& sizeName() const { return size_name_; }
  const QString& fontSizeName() const { return font_size_name_; }
  int lineWidth() const { return line_width_; }
  bool grid() const { return grid_; }
  bool key() const { return key_; }
  bool border() const { return border_; }
  int ownFile() const { return own_file_; }
  int inWorkspace() const { return in_workspace_; }

 private:
  GraphRenderArgs current() const;
  void save();

  int in_workspace_ = 0;
  int own_file_ = 0;
  std::string text_;
  QString script_path_;
  QString size_name_ = "Small";
  QString font_size_name_ = "small";
  int line_width_ = 2;
  bool grid_ = false, key_ = false, border_ = false;
};

}  // namespace vk::fe
