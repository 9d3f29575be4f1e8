/*
 * Holds the open workspace as one XML text, WorkspaceText, beside the path of its file,
 * WorkspacePath, and carries out user actions as edits of that text through the XML helper
 * functions. An edit ends in SetModifiedFlag(true), which can start a save at once, so the text
 * has to be complete before that call. The tree on screen is a second copy that is told of changes
 * through view_. AutoREAD works from the same text and comes back here for the datasets of
 * connections. The view, the run controller and the profile may each be null, and the code tests
 * them before use.
 */
#include "frontend/workspace/workspace.hpp"

#include <tinyxml2.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <set>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/workspace/workspace_file.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {

namespace {

// Paths in std::string are in the local 8-bit encoding, so they go through here on the way to Qt;
// GetItemLocation converts back with toLocal8Bit.
QString qpath(const std::string& path) { return QString::fromLocal8Bit(path); }

const char* const kCannotRead =
    "This workspace file cannot be read.  Please check the file is accessible and was created "
    "by VOSKET.";
const char* const kItemExists = "This item already exists in the Workspace.";
const char* const kTitleExists =
    "An item with this name already exists in the Workspace.  Please save with a different file "
    "name and add to the Workspace again.";
const char* const kRenameNotFound =
    "Unable to rename file because the file could not be found.  Please check the file exists.";
const char* const kRenameNoAccess =
    "Unable to rename file because the file could not be accessed.  Please check the file "
    "exists and is not locked by another application.";
const char* const kConvertQuestion =
    "VOSKET will now convert your VOSKET 9 or 10 project to a VOSKET Workspace.  The original "
    "files will not be affected.  Are you sure you wish to continue?";
const char* const kUnableToSave = "Unable to save Workspace.  Workspace file may be read only";
const char* const kExportUntitled =
    "Please save the Workspace before attempting to export it to a new location.";
const char* const kExportSameFolder =
    "Please select a different export directory than the Workspace directory.";
const char* const kReuseQuestion =
    "It has not been possible to establish the connection %s. The data provider may be locked, "
    "offline, unreachable or access is blocked by security protocols.  If this problem "
    "persists, try to recreate the connection and consider using a snapshot if the data does "
    "not change and you do not need a dynamic connection.\r\n\r\nDo you want to use the dataset "
    "that was cached the first time this connection was established?";
const char* const kNoConnection =
    "It has not been possible to establish the connection configured in %s.  The data provider "
    "may be locked, offline, unreachable or access is blocked by security protocols. Try to "
    "recreate the connection and consider using a snapshot if you do not need a dynamic "
    "connection.";

// The format must contain %s: without it find returns npos and replace throws. The title is
// inserted as plain text, so a percent sign in it has no effect.
std::string with_title(const char* format, const std::string& title) {
  std::string text = format;
  text.replace(text.find("%s"), 2, title);
  return text;
}

// True for a name with neither drive nor folder: d.dat is bare, /w/d.dat is not. Callers rule out
// an empty path beforehand, because that has no drive or folder either.
bool is_bare(const std::string& path) {
  const PathParts p = SplitPath(path);
  return p.drive.empty() && p.dir.empty();
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// accented letters can have in a plain char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Bare locations (files beside the workspace file) made full paths in folder.
std::string make_bare_locations_full(const std::string& text, const std::string& folder) {
  std::string out = text;
  for (const std::string& f : GetFolderTitles(text)) {
    const Strings titles = GetFolderItemAttributes(out, f, "title");
    const Strings locations = GetFolderItemAttributes(out, f, "location");
    // The two lists are paired by position, and the title is then the key for the edit. An item
    // with an empty location has no file and is passed over.
    for (std::size_t i = 0; i < titles.size() && i < locations.size(); ++i)
      if (!locations[i].empty() && is_bare(locations[i]))
        out = SetItemAttribute(out, f, titles[i], "location", folder + locations[i]);
  }
  return out;
}

// An old project's text as a workspace text: the root renamed, the version
// comment 11.0, attribute values in double quotes. Through the XML parser, so
// an apostrophe inside a value stays a character of the value.
std::string convert_project_text(const std::string& project) {
  tinyxml2::XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
  if (doc.Parse(project.data(), project.size()) == tinyxml2::XML_SUCCESS) {
    // The declaration, the version comment and the root element are all direct children of the
    // document, so one pass over the top level is enough. Attribute quotes need no work here,
    // since the printer writes them as double quotes; the declaration is printed as it stands, so
    // its apostrophes are changed by hand.
    for (tinyxml2::XMLNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
      if (tinyxml2::XMLDeclaration* d = n->ToDeclaration()) {
        std::string v = d->Value();
        for (char& ch : v)
          if (ch == '\'') ch = '"';
        d->SetValue(v.c_str());
      } else if (tinyxml2::XMLComment* c = n->ToComment()) {
        if (std::string(c->Value()) == " Version 1.0 ") c->SetValue(" Version 11.0 ");
      } else if (tinyxml2::XMLElement* e = n->ToElement()) {
        if (std::string(e->Name()) == "VOSKET:Project") e->SetName(kRootName);
      }
    }
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    return printer.CStr();
  }
  // Not well-formed as it stands: the plain replacements.
  std::string text = project;
  // The search goes on behind each inserted text, so a replacement that contained its own search
  // text could not loop for ever.
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
      text.replace(p, from.size(), to);
  };
  replace_all("<!-- Version 1.0 -->", "<!-- Version 11.0 -->");
  replace_all("VOSKET:Project", kRootName);
  replace_all("'", "\"");
  return text;
}

// Files that are one file on disk (so a copy would remove its own source).
bool same_file(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  // canonicalFilePath is empty for a missing file, so without this test two missing files would
  // count as the same one.
  if (!fa.exists() || !fb.exists()) return false;
  return fa.canonicalFilePath() == fb.canonicalFilePath();
}

}  // namespace

// Writes a line of names, each followed by a blank, then one line per record with blanks between
// the values. A value that is not there becomes -99999: the names x and y with the record 1 and
// nothing give the lines "x y " and "1 -99999".
bool WriteDatasetFile(const std::string& path, const std::vector<std::string>& names,
                      const std::vector<std::vector<std::optional<std::string>>>& records) {
  std::string text;
  for (const std::string& n : names) text += n + " ";
  text += "\r\n";
  for (const auto& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i > 0) text += ' ';
      text += record[i] ? *record[i] : std::string("-99999");
    }
    text += "\r\n";
  }
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // an existing dataset as it was.
  QSaveFile f(qpath(path));
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(text.data(), qint64(text.size())) != qint64(text.size())) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

Workspace::Workspace(Profile* profile, RunController* run, WorkspaceView* view)
    : profile_(profile), run_(run), view_(view) {}

void Workspace::message(int icon, const std::string& text) const {
  if (view_) view_->messageBox(icon, text);
}

// Loading, saving, exporting and converting all take the key from here, so a file written by one
// can be read by another as long as the profile gives the same key.
std::string Workspace::key() const {
  return profile_ ? WorkspaceKey(*profile_) : std::string(kDefaultWorkspaceKey);
}

void Workspace::writeAutoloadPath(const std::string& path) {
  if (!profile_) return;
  profile_->setString("Options\\Environment", "AutoloadPath", qpath(path));
  AddToRecentFileList(*profile_, qpath(path));
}

// The kept copy must follow what the view shows, because SetModifiedFlag looks at its last
// character to decide whether a star has to be taken off.
void Workspace::setRootText(const std::string& text) {
  root_text_ = text;
  if (view_) view_->rootTextChanged(text);
}

std::string Workspace::GetWorkspaceFolder() const { return PathFolder(WorkspacePath); }

// Scripts and procedures both come back as Input. Unknown is a type that AddItem does not keep, so
// a file of another kind is dropped there without a message.
std::string Workspace::ItemTypeOfFile(const std::string& path) {
  const std::string e = PathExtension(path);
  if (IsScriptExtension(e) || IsProcedureExtension(e)) return "Input";
  if (IsOutputExtension(e)) return "Output";
  if (IsDataExtension(e) || IsMatrixExtension(e)) return "Data";
  if (IsGraphExtension(e)) return "Graph";
  return "Unknown";
}

// ---- opening, saving, new -------------------------------------------------

int Workspace::OpenWorkspace(const std::string& path, const std::string& root_text) {
  if (run_) {
    RunState& st = run_->state();
    run_->clearPendingAction();
    run_->showOutputAs(static_cast<OutputMode>(st.DefaultOutputMode));
    // The demo workspace sets mode 5; for another file a mode above 1 falls back to 0, so 3
    // becomes 0 while 1 stays 1.
    if (EqualsNoCase(PathFileName(path), "Demo.vkw"))
      st.StartupMode = 5;
    else if (st.StartupMode > 1)
      st.StartupMode = 0;
  }
  // Read aside: a file that cannot be read leaves the open workspace (path,
  // text and tree) as it was, so no later save writes an empty text anywhere.
  std::string text = LoadWorkspaceFile(path, key());
  // An empty text is the sign of a failed load; it is tested before any member is changed.
  if (text.empty()) {
    message(kIconStop, kCannotRead);
    return 0;
  }
  WorkspacePath = path;
  bool has_analytics = false;
  for (const std::string& f : GetFolderTitles(text))
    if (EqualsNoCase(f, "Analytics")) has_analytics = true;
  // The folder is added to the local text before it becomes current, and the flag is cleared
  // afterwards, so a workspace that merely lacked this folder does not count as modified.
  if (!has_analytics) text = AddWorkspaceFolder(text, "Analytics", true);
  WorkspaceText = text;
  root_text_ = root_text;
  // The view is called once path, text and root text are all in place, so anything it reads back
  // during the reload belongs to the new workspace.
  if (view_) view_->treeReloaded(root_text);
  SetModifiedFlag(false);
  writeAutoloadPath(path);
  return 1;
}

int Workspace::SaveWorkspace(const std::string& path) {
  const std::string old_path = WorkspacePath, old_folder = GetWorkspaceFolder();
  WorkspacePath = path;
  // Files beside the old workspace file keep pointing at that folder when the
  // workspace is saved somewhere else.
  std::string text = WorkspaceText;
  // Saving a workspace from /old/ as /new/w.vkw turns the location d.dat into /old/d.dat. With the
  // same folder, or no old one, bare names stay bare. The edit is made on a copy, so a failed save
  // leaves WorkspaceText alone.
  if (!old_folder.empty() && !EqualsNoCase(old_folder, PathFolder(path)))
    text = make_bare_locations_full(text, old_folder);
  const std::string written = SaveWorkspaceFile(path, text, key());
  if (written.empty()) {
    // The text still names its files from the old folder: it stays bound to it.
    if (!old_folder.empty() && !EqualsNoCase(old_folder, PathFolder(path)))
      WorkspacePath = old_path;
    return 0;
  }
  // The text that SaveWorkspaceFile returns, not the one handed to it, becomes the current text,
  // so memory follows what was written.
  WorkspaceText = written;
  setRootText("Workspace: '" + PathFileName(path) + "'");
  SetModifiedFlag(false);
  writeAutoloadPath(path);
  if (run_ && run_->state().StartupMode != 0) run_->state().StartupMode = 0;
  return 1;
}

void Workspace::NewWorkspace(const std::string& path, const std::string& name) {
  // Set ahead of the save below, so SaveWorkspace sees the same folder before and after and leaves
  // locations as they are.
  if (!path.empty()) WorkspacePath = path;
  WorkspaceText = CreateWorkspaceXml(kVersionMajor, kVersionMinor);
  root_text_ = "Workspace: '" + (name.empty() ? std::string("Untitled") : name) + "'";
  if (view_) view_->treeReloaded(root_text_);
  // A successful save also replaces the root text with the file name, so name shows only until
  // then or while there is no path.
  if (!path.empty()) SaveWorkspace(path);
  SetModifiedFlag(false);
  if (run_ && run_->state().StartupMode == 3) run_->state().StartupMode = 0;
}

// With true this may save through SaveModified, and SaveWorkspace then calls back here with false,
// so the flag can already be clear when the call returns. The nesting ends there, because false
// starts no save. While there is no root text only the flag is stored and nothing is saved.
void Workspace::SetModifiedFlag(bool modified) {
  modified_ = modified;
  if (root_text_.empty()) return;  // no tree yet
  if (modified) {
    SaveModified();
  } else if (!root_text_.empty() && root_text_.back() == '*') {
    root_text_.pop_back();
    if (view_) view_->rootTextChanged(root_text_);
  }
}

// Adds a dataset without messages: a location already listed is ignored and a taken title is
// changed. In a workspace that has no file yet, quiet_change_ also holds back the save command. It
// must be set around AddItem, since the save would be started inside that call.
void Workspace::AddWrittenFile(const std::string& path, const std::string& title, int auto_read) {
  quiet_change_ = WorkspacePath.empty();
  AddItem(path, title, "Data", 1, auto_read);
  quiet_change_ = false;
}

// The result is 1 whether or not anything was saved. When the setting is on, or the change is
// quiet, modified_ simply stays true for a later save. Without a view the file is written
// directly, provided there is a path.
int Workspace::SaveModified() {
  const bool ask_off =
      profile_ && profile_->getInt("Options\\Environment", "NotAskSaveWorkspaceChanges", 0) == 1;
  if (modified_ && !ask_off && !quiet_change_) {
    if (view_)
      view_->saveWorkspaceCommand();
    else if (!WorkspacePath.empty())
      SaveWorkspace(WorkspacePath);
  }
  return 1;
}

// ---- old projects and export ------------------------------------------------

int Workspace::ConvertOldProject(const std::string& path) {
  // The conversion needs a yes from the user, so without a view it does not run.
  if (!view_ || !view_->askYesNo(kConvertQuestion)) return 0;
  QFile f(qpath(path));
  std::string project;
  // A file that does not open leaves project empty, and the test for the root name further down
  // then reports it as unreadable.
  if (f.open(QIODevice::ReadOnly)) project = f.readAll().toStdString();
  // Old projects are plain XML; an enciphered one is read as well.
  if (project.find("VOSKET:Project") == std::string::npos) project = DecipherText(project, key());
  if (project.find("VOSKET:Project") == std::string::npos) {
    message(kIconStop, kCannotRead);
    return 0;
  }
  const std::string converted = convert_project_text(project);
  const PathParts parts = SplitPath(path);
  const std::string target = GetPathStem(parts) + ".vkw";
  const std::string old_path = WorkspacePath, old_text = WorkspaceText;
  // SaveWorkspace writes the member, not an argument, so the converted text has to be put there
  // first; the old path and text are kept for the way back.
  WorkspaceText = converted;
  if (!SaveWorkspace(target)) {
    // SaveWorkspace sets the path before it writes and may leave it at the target after a failure,
    // so the path is restored along with the text.
    WorkspacePath = old_path;
    WorkspaceText = old_text;
    message(kIconStop, kUnableToSave);
    return 0;
  }
  // Opening the file just written reloads the tree, which still shows the items of the previous
  // workspace.
  return OpenWorkspace(target, parts.fname + ".vkw");
}

int Workspace::ExportWorkspace(const std::string& export_path) {
  if (WorkspacePath.empty()) {
    message(kIconExclamation, kExportUntitled);
    return 0;
  }
  const std::string from = GetWorkspaceFolder(), to = PathFolder(export_path);
  // Canonical paths catch one folder written in two ways, for example through a link or with "..".
  // An empty folder stands for the current directory. A target folder that does not exist has an
  // empty canonical path and so does not match.
  const QString from_q = QFileInfo(qpath(from.empty() ? "." : from)).canonicalFilePath();
  const QString to_q = QFileInfo(qpath(to.empty() ? "." : to)).canonicalFilePath();
  if (EqualsNoCase(from, to) || (!from_q.isEmpty() && from_q == to_q)) {
    message(kIconExclamation, kExportSameFolder);
    return 0;
  }
  return RebaseItemLocations(WorkspacePath, export_path, WorkspaceText, key()).empty() ? 0 : 1;
}

// ---- items ----------------------------------------------------------------

int Workspace::ContainsTitle(const std::string& title) const {
  // An empty title never counts as present, which is why AddItem tests an analytics title again
  // after filling it in.
  return !title.empty() && !WorkspaceText.empty() && HasItemTitle(WorkspaceText, title) ? 1 : 0;
}

// An empty path gives 0, so analytics items, which are added without a location, are not taken for
// duplicates of each other.
int Workspace::ContainsLocation(const std::string& path) const {
  if (path.empty() || WorkspaceText.empty()) return 0;
  const std::string folder = PathFolder(path);
  for (const std::string& f : GetFolderTitles(WorkspaceText))
    if (HasFolderItemValue(WorkspaceText, f, "location", path, folder)) return 1;
  return 0;
}

// A free title comes back unchanged. A taken bare one gets the workspace folder in front first, so
// that the search for an unused file name is made there.
std::string Workspace::GetItemLocation(const std::string& title) const {
  if (!ContainsTitle(title)) return title;
  const std::string path = is_bare(title) ? GetWorkspaceFolder() + title : title;
  QStringList used;
  return MakeUniqueFileName(qpath(path), false, used).toLocal8Bit().toStdString();
}

std::string Workspace::MakeUniqueTitle(const std::string& title) const {
  if (!ContainsTitle(title)) return title;
  // Titles are gathered in upper case once, so each candidate is a single look-up that ignores
  // case. If Fit and FIT_1 are taken, Fit_1 is refused and Fit_2 returned. When all 99998 numbers
  // are used up, the result is empty.
  std::set<std::string> taken;
  for (const std::string& f : GetFolderTitles(WorkspaceText))
    for (const std::string& t : GetFolderItemAttributes(WorkspaceText, f, "title"))
      taken.insert(upper(t));
  for (int n = 1; n <= 99998; ++n) {
    const std::string candidate = title + "_" + std::to_string(n);
    if (!taken.count(upper(candidate))) return candidate;
  }
  return {};
}

std::string Workspace::GetItemPath(const std::string& title) const {
  const std::string location = FindItemAttribute(WorkspaceText, title, "location");
  // A bare name is a file beside the workspace file.
  if (!location.empty() && is_bare(location)) return GetWorkspaceFolder() + location;
  return location;
}

std::string Workspace::GetItemType(const std::string& title) const {
  return FindItemAttribute(WorkspaceText, title, "type");
}

// Marking the change can start a save while AddItem is still at work; AddItem marks the workspace
// again once its item is in the text.
void Workspace::AddAnalyticsFolder() {
  WorkspaceText = AddWorkspaceFolder(WorkspaceText, "Analytics", true);
  SetModifiedFlag(true);
}

// The checks run from location to title to type, and the new item reaches the view and the text
// only after they pass. A location already listed ends the call whatever quiet is; a taken title
// ends it only when quiet is 0 and is otherwise replaced by a free one.
void Workspace::AddItem(const std::string& location, const std::string& title_in,
                        const std::string& type, int quiet, int auto_read,
                        const std::string& param1, const std::string& param2,
                        const std::string& param3) {
  if (IsWorkspaceExtension(PathExtension(location))) return;
  if (ContainsLocation(location)) {
    if (quiet == 0) message(kIconExclamation, kItemExists);
    return;
  }
  std::string title = title_in;
  if (ContainsTitle(title)) {
    if (quiet == 0) {
      message(kIconExclamation, kTitleExists);
      return;
    }
    // An analytics item has no file: its name is made unique among the
    // titles, not on disk.
    title = type == "Analytics" ? MakeUniqueTitle(title) : GetItemLocation(title);
    // A renamed item starts with AutoREAD off: the image chosen below and the stored input value
    // both follow from this 0.
    auto_read = 0;
  }
  std::string parent, folder;
  int image;
  if (type == "Data") {
    parent = folder = "Data";
    image = auto_read == 1 ? kImageDataOn : kImageData;
  } else if (type == "Connection") {
    parent = folder = "Data";
    image = auto_read == 1 ? kImageConnectionOn : kImageConnection;
  } else if (type == "Graph" || type == "Graphs") {
    parent = folder = "Graphs";
    image = kImageGraph;
  } else if (type == "Analytics") {
    bool has_folder = false;
    for (const std::string& f : GetFolderTitles(WorkspaceText))
      if (f == "Analytics") has_folder = true;
    if (!has_folder) AddAnalyticsFolder();
    parent = folder = "Analytics";
    // The title check above let an empty title through, so the name taken from param1 has to be
    // tested for a clash here.
    if (title.empty()) title = param1;
    if (ContainsTitle(title)) title = MakeUniqueTitle(title);
    image = kImageAnalytics;
  } else if (type == "Input" || type == "Procedure" || type == "Output") {
    // The parent stays empty, so the view gets these items without a folder name while the text
    // keeps them under Other; RemoveItem makes the same translation in reverse.
    folder = "Other";
    image = type == "Input" ? kImageInput : type == "Procedure" ? kImageProcedure : kImageOutput;
  } else {
    return;  // a type the workspace does not keep
  }
  if (view_) view_->itemAdded(parent, title, image);
  std::string stored = location;
  // A file beside the workspace file is stored by name alone, so the two can move together. With
  // the workspace in /w/, /w/d.dat is stored as d.dat and /x/d.dat in full.
  if (!WorkspacePath.empty() && !SplitPath(location).dir.empty() &&
      EqualsNoCase(PathFolder(location), GetWorkspaceFolder()))
    stored = PathFileName(location);
  // Names and values are matched by position, so an attribute added to one list must go to the
  // same place in the other.
  Strings names{"title", "location", "type"}, values{title, stored, type};
  if (type == "Data" || type == "Connection") {
    names.insert(names.end(), {"input", "param1", "param2", "param3"});
    values.insert(values.end(), {auto_read == 1 ? "1" : "0", param1, param2, param3});
  } else if (type == "Analytics") {
    names.insert(names.end(), {"param1", "param2", "param3"});
    values.insert(values.end(), {param1, param2, param3});
  }
  WorkspaceText = AddWorkspaceItem(WorkspaceText, folder, names, values);
  SetModifiedFlag(true);
}

// The title is the key that finds the item under Analytics and is not changed itself. The edits
// are made on a copy, which replaces WorkspaceText in one step before the change is marked.
void Workspace::UpdateItem(const std::string& location, const std::string& title,
                           const std::string& type, const std::string& param1,
                           const std::string& param2, const std::string& param3) {
  std::string text = WorkspaceText;
  text = SetItemAttribute(text, "Analytics", title, "location", location);
  text = SetItemAttribute(text, "Analytics", title, "type", type);
  text = SetItemAttribute(text, "Analytics", title, "param1", param1);
  text = SetItemAttribute(text, "Analytics", title, "param2", param2);
  text = SetItemAttribute(text, "Analytics", title, "param3", param3);
  WorkspaceText = text;
  SetModifiedFlag(true);
}

void Workspace::AddWizardItem(const std::string& command, const std::string& fields, bool quiet) {
  std::vector<std::string> pieces;
  std::string piece;
  // The added bar closes the last piece. Both | and ? separate, and empty pieces are dropped, so
  // "A||B?" gives just A and B.
  for (char c : fields + '|') {
    if (c != '|' && c != '?') {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  // Fills up to three pieces so the indexes below are valid; longer lists are not cut. A and B
  // alone add an item titled B with param1 A, while A, B and C update the existing item C.
  pieces.resize(std::max<std::size_t>(pieces.size(), 3));
  quiet_change_ = quiet && WorkspacePath.empty();
  if (pieces[2].empty())
    AddItem("", pieces[1], "Analytics", 1, 0, pieces[0], pieces[1], command);
  else
    UpdateItem("", pieces[2], "Analytics", pieces[0], pieces[1], command);
  quiet_change_ = false;
}

int Workspace::RemoveItem(const std::string& title, const std::string& folder_text) {
  // Items shown directly under the root are kept in the folder Other, and the root is recognised
  // by the first 9 characters of its text, as in "Workspace: 'a.vkw'".
  const std::string folder = folder_text.compare(0, 9, "Workspace") == 0 ? "Other" : folder_text;
  WorkspaceText = RemoveWorkspaceItem(WorkspaceText, folder, title);
  SetModifiedFlag(true);
  return 1;
}

// The file on disk is dealt with first and the text is edited as a copy, which becomes current
// only at the end, so a failure returns 0 with WorkspaceText unchanged. The folders are joined
// directly to the names and must therefore end in a separator.
int Workspace::RenameItem(const std::string& old_name, const std::string& new_name,
                          const std::string& old_folder, const std::string& new_folder) {
  if (!HasItemTitle(WorkspaceText, old_name)) {
    message(kIconInformation, kRenameNotFound);
    return 0;
  }
  // Another item already bears the new name: nothing changes on disk or in the text.
  if (!TitlesMatch(old_name, new_name) && HasItemTitle(WorkspaceText, new_name)) return 1;
  const std::string from = old_folder + old_name, to = new_folder + new_name;
  // Renaming never writes over another file.
  if (QFileInfo::exists(qpath(to)) && !same_file(qpath(from), qpath(to))) {
    message(kIconInformation, kRenameNoAccess);
    return 0;
  }
  std::string text = WorkspaceText;
  // Outside the workspace folder the location is stored as the full path, inside it as the bare
  // name, the same rule as in AddItem.
  const bool keep_full = !EqualsNoCase(new_folder, GetWorkspaceFolder());
  if (TitlesMatch(old_name, new_name)) {
    // Only the letter case changes: the file is renamed where it stands.
    if (from != to && !same_file(qpath(from), qpath(to)) &&
        !QFile::rename(qpath(from), qpath(to))) {
      message(kIconInformation, kRenameNoAccess);
      return 0;
    }
    const std::string folder = GetItemFolder(text, old_name);
    text = SetItemAttribute(text, folder, old_name, "title", new_name);
    // The title has just been changed, so the item is now looked up under new_name; the two edits
    // cannot simply change places.
    text = SetItemAttribute(text, folder, new_name, "location", keep_full ? to : new_name);
  } else {
    const int r = CopyItemAs(text, old_name, from, to, keep_full);
    // Code 2 is reported as a missing file and any other non-zero code as no access; the original
    // file is removed only after a 0.
    if (r == 2) {
      message(kIconInformation, kRenameNotFound);
      return 0;
    }
    if (r != 0) {
      message(kIconInformation, kRenameNoAccess);
      return 0;
    }
    // The copy stands: the old name goes.
    QFile::remove(qpath(from));
  }
  WorkspaceText = text;
  SetModifiedFlag(true);
  return 1;
}

// Returns the new state, 1 or 0, or -1 when the item is not in the Data folder, in which case
// nothing changes.
int Workspace::ToggleAutoRead(const std::string& title, const std::string& parent_text) {
  if (parent_text != "Data") return -1;
  const std::string type = GetItemAttribute(WorkspaceText, "Data", title, "type");
  const std::string input = GetItemAttribute(WorkspaceText, "Data", title, "input");
  const std::string location = GetItemAttribute(WorkspaceText, "Data", title, "location");
  const bool sheet = EqualsNoCase(PathExtension(location), ".xls");
  // Anything but "1" counts as off, a missing attribute included, so the first toggle of such an
  // item switches it on.
  const bool on = input != "1";
  int image;
  if (type == "Connection")
    image = on ? kImageConnectionOn : kImageConnection;
  else if (sheet)
    image = on ? kImageSheetOn : kImageSheet;
  else
    image = on ? kImageDataOn : kImageData;
  WorkspaceText = SetItemAttribute(WorkspaceText, "Data", title, "input", on ? "1" : "0");
  if (view_) view_->itemImageChanged(title, image);
  SetModifiedFlag(true);
  return on ? 1 : 0;
}

// The quiet argument is 0, so a location or title already in the workspace is reported to the user
// instead of being passed over or renamed.
void Workspace::AddFileAsItem(const std::string& path, int auto_read) {
  AddItem(path, PathFileName(path), ItemTypeOfFile(path), 0, auto_read);
}

void Workspace::AddFilesToWorkspace(const std::vector<std::string>& chosen, int auto_read) {
  // The workspace needs a file before items are added, because its folder decides whether a
  // location is stored bare or in full. A save that is refused, or a missing view, adds nothing.
  if (WorkspacePath.empty() && (!view_ || !view_->saveWorkspaceCommand())) return;
  for (const std::string& path : chosen) AddFileAsItem(path, auto_read);
}

// ---- AutoREAD and connections -------------------------------------------------

AutoReadResult Workspace::AutoReadData() {
  // The callback runs while the text is being worked through, so a question about a failed
  // connection can appear before the collected messages, which are shown after the build.
  AutoReadResult r = BuildAutoRead(WorkspaceText, GetWorkspaceFolder(),
                                   [this](const std::string& title, const std::string& location) {
                                     return GetConnectionDataset(title, location);
                                   });
  for (const AutoReadMessage& m : r.messages) message(m.icon, m.text);
  return r;
}

std::string Workspace::GetAutoReadDataList() const {
  // The ws:: prefix is needed: the plain name would find this member, which takes no arguments,
  // and would not compile.
  return ws::GetAutoReadDataList(WorkspaceText, GetWorkspaceFolder());
}

std::string Workspace::GetAutoReadMatrixList() const {
  return ws::GetAutoReadMatrixList(WorkspaceText);
}

// Reads the query from the attributes param1 to param3 of the item. With no location the dataset
// path is the title plus .vkd in the workspace folder: Sales in /w/ gives /w/Sales.vkd. The path
// is returned only if a reader is set and reports success.
std::optional<std::string> Workspace::FetchConnectionDataset(const std::string& title) {
  ConnectionQuery q;
  q.connection = FindItemAttribute(WorkspaceText, title, "param1");
  q.display_name = FindItemAttribute(WorkspaceText, title, "param2");
  q.sql = FindItemAttribute(WorkspaceText, title, "param3");
  std::string path = FindItemAttribute(WorkspaceText, title, "location");
  if (path.empty())
    path = GetWorkspaceFolder() + title + ".vkd";
  else if (is_bare(path))
    path = GetWorkspaceFolder() + path;
  if (!connection_reader_ || !connection_reader_(q, path)) return std::nullopt;
  return path;
}

// A fresh fetch comes first and the cached file is just the fallback. An empty result means there
// is no dataset to read, either because none was ever stored or because the user declined the old
// one.
std::string Workspace::GetConnectionDataset(const std::string& title, const std::string& location) {
  if (auto fetched = FetchConnectionDataset(title)) return *fetched;
  if (location.empty()) {
    message(kIconExclamation, with_title(kNoConnection, title));
    return {};
  }
  // Once this setting is 1, through a tick in the question below, later failures use the cached
  // file without asking.
  if (profile_ && profile_->getInt("Options\\Other", "ReuseLastConnectionDataset", 0) == 1)
    return location;
  if (view_) view_->beep();
  const ReuseAnswer a =
      view_ ? view_->askReuseDataset(with_title(kReuseQuestion, title)) : ReuseAnswer{};
  if (a.ticked && profile_) profile_->setInt("Options\\Other", "ReuseLastConnectionDataset", 1);
  return a.yes ? location : std::string();
}

}  // namespace vk::fe::ws
