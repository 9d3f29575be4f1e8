/*
 * Reads and writes the user's settings and works out the files and folders of a run. Values go
 * through Profile, which turns a section and a name into one QSettings key; the option values, the
 * workspace key and the recent file list are built on its getters and setters. ReadConfigFile
 * works apart from the profile, taking up to three folders from a config.vka and gathering error
 * texts for its caller. Folders picks the first folder that is set, in a fixed order.
 */
#include "frontend/base/settings.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>

namespace vk::fe {

namespace {
// QSettings separates groups with '/' and treats backslashes in keys specially, so Options\Editor
// with BPWarning becomes Options/Editor/BPWarning.
QString key(const QString& section, const QString& name) {
  QString s = section;
  s.replace('\\', '/');
  return s + '/' + name;
}
}  // namespace

Profile::Profile()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Quor/VOSKET11"),
                                            QStringLiteral("VOSKETW"))) {}

int Profile::getInt(const QString& section, const QString& name, int def) const {
  bool ok = false;
  int v = settings_->value(key(section, name), def).toInt(&ok);
  // Text that is no whole number, such as an empty entry, gives def just as an absent entry does.
  return ok ? v : def;
}

QString Profile::getString(const QString& section, const QString& name, const QString& def) const {
  return settings_->value(key(section, name), def).toString();
}

void Profile::setInt(const QString& section, const QString& name, int value) {
  settings_->setValue(key(section, name), value);
}

void Profile::setString(const QString& section, const QString& name, const QString& value) {
  settings_->setValue(key(section, name), value);
}

void Profile::removeAll() { settings_->clear(); }

std::string WorkspaceKey(const Profile& profile) {
  const QByteArray key =
      profile.getString("Options\\Environment", "WorkspaceKey", kDefaultWorkspaceKey).toUtf8();
  // The cut counts UTF-8 bytes: an entry of 20 ASCII letters gives its first 16. An empty entry
  // gives the default key.
  return key.isEmpty() ? std::string(kDefaultWorkspaceKey) : key.left(16).toStdString();
}

OptionValues LoadOptionValues(const Profile& p, int default_output_mode) {
  OptionValues v;
  v.DemoWarningOff = p.getInt("Options\\Other", "DemoWarningMessage", 0) == 1;
  v.BreakpointWarningOff = p.getInt("Options\\Editor", "BPWarning", 0) == 1;
  v.NameTruncationWarningOff = p.getInt("Options\\Data", "DataNameTruncationWarning", 0) == 1;
  const int raw = p.getInt("Options\\Editor", "RawOutput", 1);
  // A stored 7 gives default_output_mode, but an absent entry has already been read as 1.
  v.OutputMode = (raw == 0 || raw == 1) ? raw : default_output_mode;
  v.HideGraph = p.getInt("Options\\Graph", "HideGraph", 0);
  // Needed because getString uses its default for absent entries only and returns a stored empty
  // text as it is.
  auto or_default = [](const QString& s, const char* d) { return s.isEmpty() ? QString(d) : s; };
  v.CurrentGraphSize = or_default(p.getString("Options\\Graph", "GraphSize"), "800,600");
  v.CurrentGraphFontSize = or_default(p.getString("Options\\Graph", "GraphFontSize"), "small");
  v.DefaultLineThickness = p.getInt("Options\\Graph", "GraphLineThickness", 2);
  v.GraphBackgroundColour = p.getString("Options\\Graph", "BackgroundColor", "e0e6ef");
  v.GraphAreaColour = p.getString("Options\\Graph", "AreaBackgroundColor", "ffffff");
  v.ConsoleBackColour = or_default(p.getString("Options\\Console", "BackColour"), "Black");
  v.ConsoleFontColour = or_default(p.getString("Options\\Console", "FontColour"), "White");
  v.ConsoleFontSize = or_default(p.getString("Options\\Console", "FontSize"), "10");
  return v;
}

int UseQuadPrecision(const Profile& p) {
  return p.getInt("Options\\Performance", "QuadPrecision", 0) != 0 ? 5 : 4;
}

QStringList config_file_candidates(const QString& program_folder) {
  QStringList out;
  if (!program_folder.isEmpty()) out << QDir(program_folder).filePath("config.vka");
  const QString cfg = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (!cfg.isEmpty()) out << QDir(cfg).filePath("Quor/VOSKET11/config.vka");
  return out;
}

ConfigSettings ReadConfigFile(const QString& path) {
  ConfigSettings out;
  QFile f(path);
  if (!f.exists()) return out;
  if (f.size() == 0) {
    out.empty_file = true;
    out.errors
        << "The config.vka file is empty. Either delete the file, reinstall VOSKET or contact "
           "VOSKET support for assistance.";
    return out;
  }
  // A file that cannot be opened gives the same result as a missing one: no paths and no error.
  if (!f.open(QIODevice::ReadOnly)) return out;
  QByteArray raw = f.read(2000);
  auto nul = raw.indexOf('\0');
  if (nul >= 0) raw.truncate(nul);
  // Setting words are found in any letter case; values keep theirs, since
  // folder names here are case-sensitive.
  const QString original = QString::fromLocal8Bit(raw);
  const QString text = original.toUpper();
  out.reset_user = text.contains("RESET USER");
  struct Word {
    const char* word;
    QString* target;
  } words[] = {{"FILE CD ", &out.files_path},
               {"FILE PROCPATH ", &out.procedures_path},
               {"*SET PROTEMP ", &out.temp_folder}};
  for (const auto& w : words) {
    const int at = text.indexOf(w.word);
    if (at < 0) continue;
    const int start = at + static_cast<int>(strlen(w.word));
    int end = text.indexOf("\r\n", at + 4);
    // A file without CR LF ends its lines at LF, and a last line without either runs to the end of
    // the text.
    if (end < 0) end = text.indexOf('\n', start);
    if (end < 0 || end < start) end = text.size();
    QString value = original.mid(start, end - start).trimmed();
    if (value.isEmpty()) continue;
    const int p1 = value.indexOf('%');
    const int p2 = p1 >= 0 ? value.indexOf('%', p1 + 1) : -1;
    // The first %NAME% is replaced: with DATA set to /srv/d, %DATA%/in becomes /srv/d/in. An unset
    // variable is replaced by nothing, which gives /in, and a lone % stays.
    if (p2 > p1) {
      const QString name = value.mid(p1 + 1, p2 - p1 - 1);
      const char* env = std::getenv(name.toLocal8Bit().constData());
      value.replace(p1, p2 - p1 + 1, env ? QString::fromLocal8Bit(env) : QString());
    }
    QFileInfo info(value);
    if (!info.exists() || !info.isDir()) {
      out.errors << QString(
                        "Critical error: Setting \"%1\" in config.vka file contains an invalid or "
                        "non existent directory.  Please correct this and restart VOSKET")
                        .arg(w.word);
      // The path stays empty and the loop goes on, so one call reports the errors of all three
      // settings.
      continue;
    }
    if (!info.isWritable()) {
      out.errors << QString(
                        "Critical error: Setting \"%1\" in config.vka file points to a read only "
                        "directory. Directory must have write access.  Please correct this and "
                        "restart VOSKET")
                        .arg(w.word);
      continue;
    }
    *w.target = value;
  }
  return out;
}

void AddToRecentFileList(Profile& p, const QString& path) {
  if (!path.contains('/')) return;
  QStringList list = RecentFiles(p);
  if (list.mid(0, 4).contains(path)) return;  // an entry already among the first four is not moved
  // A path in File5 to File10 moves to the top instead of standing twice: for File7, the former
  // File1 to File6 go down one place and File8 to File10 stay.
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > 10) list.removeLast();
  // All ten entries are written, so that places past the end of a short list become empty, which
  // RecentFiles skips.
  for (int i = 0; i < 10; ++i)
    p.setString("Recent File List", QString("File%1").arg(i + 1),
                i < list.size() ? list[i] : QString());
}

QStringList RecentFiles(const Profile& p) {
  QStringList out;
  for (int i = 1; i <= 10; ++i) {
    const QString f = p.getString("Recent File List", QString("File%1").arg(i));
    if (!f.isEmpty()) out << f;
  }
  return out;
}

QString make_private_temp_folder(const QString& base) {
  QString root = base.isEmpty() ? QDir::tempPath() : base;
  QByteArray tmpl = QDir(root).filePath("vosketw-XXXXXX").toLocal8Bit();
  // mkdtemp writes the final name over the XXXXXX in tmpl, and made points into that buffer. It
  // does not create root, so a missing root gives an empty result.
  char* made = mkdtemp(tmpl.data());  // created with mode 0700
  if (!made) return {};
  return QString::fromLocal8Bit(made) + '/';
}

QString Folders::userDocumentsFolder() const {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QString() : QDir(docs).filePath("VOSKET") + '/';
}

QString Folders::GetWorkingFolder(const QString& document_path) const {
  if (!UserFilesPath.isEmpty()) return UserFilesPath;
  if (!document_path.isEmpty()) return QFileInfo(document_path).absolutePath() + '/';
  const QString docs = userDocumentsFolder();
  if (!docs.isEmpty()) {
    // Made here so that the caller gets a folder it can use at once, even on the first run.
    QDir().mkpath(docs);
    return docs;
  }
  return ProgramFolder;
}

// Same order of choice as GetWorkingFolder, but the documents folder is only named, not created,
// so it may not exist yet.
QString Folders::GetProcedureFolder(const QString& document_path) const {
  if (!UserProceduresPath.isEmpty()) return UserProceduresPath;
  if (!document_path.isEmpty()) return QFileInfo(document_path).absolutePath() + '/';
  const QString docs = userDocumentsFolder();
  return docs.isEmpty() ? ProgramFolder : docs;
}

}  // namespace vk::fe
