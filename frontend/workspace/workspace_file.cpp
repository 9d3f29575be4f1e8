/*
 * Turns the workspace text into the bytes of its file and back, and copies the files its items
 * name when a workspace or a single item goes elsewhere. Saving packs the text and its length into
 * words, enciphers them in place and replaces the file through QSaveFile; loading tries plain XML
 * first and deciphers only when that fails. An export copies the item files, rewrites the graph
 * scripts and locations, and writes the workspace text last. The functions share no state: text,
 * key and paths are handed from one to the next.
 */
#include "frontend/workspace/workspace_file.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <exception>

#include "frontend/base/file_types.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/graphs/graph_render.hpp"

namespace vk::fe::ws {

namespace {

// EncipherWords adds this once per cycle and DecipherWords takes it off again. Changing it makes
// files already stored unreadable.
constexpr std::uint32_t kDelta = 0x9E3779B9u;

QString qpath(const std::string& path) { return QString::fromLocal8Bit(path); }

// Mixes a word's two neighbours (z before it, y after it) with the running sum and one key word.
// Unsigned arithmetic wraps, so DecipherWords can subtract exactly what EncipherWords added,
// provided both pass the same z, y, sum, p and e.
std::uint32_t mx(std::uint32_t z, std::uint32_t y, std::uint32_t sum, std::size_t p,
                 std::uint32_t e, const KeyWords& k) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// True when both name one file on disk.
bool same_file(const QString& a, const QString& b) {
  // Both must exist: the canonical path of a missing file is empty, so two missing files would
  // otherwise compare equal.
  const QFileInfo fa(a), fb(b);
  return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Every byte of a file; false when it cannot be opened.
bool read_all(const std::string& path, QByteArray& bytes) {
  QFile f(qpath(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  bytes = f.readAll();
  // A read that breaks off midway still returns the bytes so far; the error check keeps such a
  // partial file from being used.
  return f.error() == QFileDevice::NoError;
}

}  // namespace

Words StringToWords(std::string_view text, bool with_length) {
  // Rounds up to whole words: the five bytes "ABCDE" give 0x44434241 and 0x00000045, and
  // with_length adds a third word, 5.
  Words w((text.size() + 3) / 4, 0);
  // The cast to unsigned char matters: a byte above 0x7F held as a negative char would spread its
  // sign over the higher bytes of the word.
  for (std::size_t i = 0; i < text.size(); ++i)
    w[i / 4] |= std::uint32_t(static_cast<unsigned char>(text[i])) << (8 * (i % 4));
  if (with_length) w.push_back(static_cast<std::uint32_t>(text.size()));
  return w;
}

Words BytesToWords(const std::vector<unsigned char>& bytes, bool with_length) {
  return StringToWords(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       with_length);
}

std::string WordsToString(const Words& words, bool length_in_last_word) {
  std::size_t n = words.size() * 4;
  if (length_in_last_word) {
    if (words.empty()) return {};
    // The length word itself never holds text.
    const std::size_t room = (words.size() - 1) * 4;
    n = words.back();
    // Words deciphered under a wrong key can hold any number here. The check comes before the
    // allocation and the loop, which would otherwise run past the end of words.
    if (n > room) return {};
  }
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
  return out;
}

KeyWords PackKey(std::string_view key) {
  // Bytes after the sixteenth have no effect, so two keys that agree up to there are the same key.
  // A shorter key leaves the remaining words at zero.
  const Words w = StringToWords(key.substr(0, 16), false);
  KeyWords k{0, 0, 0, 0};
  for (std::size_t i = 0; i < w.size() && i < 4; ++i) k[i] = w[i];
  return k;
}

// Works in place on the words as a ring, each one changed by its neighbours. Every cycle goes
// upwards from the first word to the last, and DecipherWords must undo that in exactly the
// opposite order.
void EncipherWords(Words& v, const KeyWords& k) {
  const std::size_t n = v.size();
  if (n < 2) return;
  // Short texts get more cycles: 2 words take 6 + 26 = 32, 53 words or more take 6. DecipherWords
  // derives the same number from the size, so nothing about it is stored.
  std::uint32_t cycles = 6 + 52 / static_cast<std::uint32_t>(n);
  std::uint32_t sum = 0, z = v[n - 1], y;
  while (cycles-- > 0) {
    sum += kDelta;
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = 0;
    for (; p < n - 1; ++p) {
      y = v[p + 1];
      // z keeps the word just changed, which is the left neighbour of the next one.
      z = v[p] += mx(z, y, sum, p, e, k);
    }
    // The last word's right neighbour is the first word, already changed in this cycle. The loop
    // has left p at n - 1, which mx needs to pick the key word.
    y = v[0];
    z = v[n - 1] += mx(z, y, sum, p, e, k);
  }
}

void DecipherWords(Words& v, const KeyWords& k) {
  const std::size_t n = v.size();
  if (n < 2) return;
  const std::uint32_t cycles = 6 + 52 / static_cast<std::uint32_t>(n);
  // Starts from the sum that enciphering ended with, wrapped to 32 bits. The step is odd and there
  // are at most 32 cycles, so sum reaches zero only after the last one.
  std::uint32_t sum = cycles * kDelta, y = v[0], z;
  while (sum != 0) {
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = n - 1;
    for (; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= mx(z, y, sum, p, e, k);
    }
    // The first word was changed first when enciphering, so it is restored last, with p at 0 and
    // both neighbours as they were at that moment.
    z = v[n - 1];
    y = v[0] -= mx(z, y, sum, p, e, k);
    sum -= kDelta;
  }
}

std::string EncipherText(const std::string& text, std::string_view key) {
  // An empty text would pack to the length word alone, and EncipherWords leaves a single word
  // unchanged.
  if (text.empty()) return {};
  // The length is enciphered together with the text: 5 bytes become two text words and a length
  // word, 12 bytes in the file.
  Words w = StringToWords(text, true);
  EncipherWords(w, PackKey(key));
  return WordsToString(w, false);
}

std::string DecipherText(const std::string& bytes, std::string_view key) {
  // A stored text is at least one text word and the length word, in whole words.
  if (bytes.size() < 8 || bytes.size() % 4 != 0) return {};
  Words w = StringToWords(bytes, false);
  DecipherWords(w, PackKey(key));
  const std::uint32_t length = w.back();
  // The block rule: exactly ceil(L / 4) text words before the length word.
  if (length == 0 || (std::size_t(length) + 3) / 4 + 1 != w.size()) return {};
  return WordsToString(w, true);
}

std::string LoadWorkspaceFile(const std::string& path, std::string_view key) {
  QByteArray bytes;
  if (!read_all(path, bytes)) return {};
  std::string text = bytes.toStdString();
  // Plain XML is recognised before any deciphering, so such a file loads whatever the key is.
  if (!IsWorkspaceText(text)) {
    text = DecipherText(text, key);
    // A wrong key can still pass the length rule by chance, so the result has to look like a
    // workspace as well.
    if (!IsWorkspaceText(text)) return {};
  }
  return NormaliseWorkspaceXml(text);
}

std::string SaveWorkspaceFile(const std::string& path, const std::string& text,
                              std::string_view key) {
  if (text.empty()) return {};
  // Locations are shortened against the folder being saved to, not the one the text was loaded
  // from.
  const std::string stored = MakeLocationsRelative(text, PathFolder(path));
  const std::string bytes = EncipherText(stored, key);
  if (bytes.empty()) return {};
  QSaveFile f(qpath(path));
  if (!f.open(QIODevice::WriteOnly)) return {};
  // A short write, as on a full disk, drops the temporary file and leaves the earlier workspace
  // file as it was.
  if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    f.cancelWriting();
    return {};
  }
  // The target is replaced only here. The returned text can differ from the one passed in, because
  // its locations were made relative.
  return f.commit() ? stored : std::string();
}

namespace {

// The quoted texts of a gnuplot line: start, length (quotes included) and the
// unquoted text.
struct Quoted {
  std::size_t start, length;
  std::string text;
};

std::vector<Quoted> quoted_texts(const std::string& line) {
  std::vector<Quoted> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char q = line[i];
    // Reached only outside quotes, since i jumps past each closed text; a # within a file name
    // does not end the scan.
    if (q == '#') break;  // a comment
    if (q != '"' && q != '\'') continue;
    std::string text;
    std::size_t j = i + 1;
    for (; j < line.size(); ++j) {
      // In double quotes a backslash hands on the next character as it is, so "C:\\a.dat" reads as
      // C:\a.dat and an escaped quote does not close the text.
      if (q == '"' && line[j] == '\\' && j + 1 < line.size()) {
        text += line[++j];
      } else if (q == '\'' && line[j] == '\'' && j + 1 < line.size() && line[j + 1] == '\'') {
        text += '\'';
        ++j;
      } else if (line[j] == q) {
        break;
      } else {
        text += line[j];
      }
    }
    if (j >= line.size()) break;  // unterminated: nothing more on this line
    // For plot "a.dat" the opening quote is at 5 and the closing one at 11, giving start 5 and
    // length 7.
    out.push_back({i, j - i + 1, text});
    i = j;
  }
  return out;
}

bool starts_plot(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  for (const char* word : {"plot", "splot", "replot"}) {
    const std::string w(word);
    // The word must end there or be followed by a blank or a quote, so plot'a.dat' counts and
    // plotter = 1 does not.
    if (line.compare(i, w.size(), w) == 0 &&
        (i + w.size() == line.size() || line[i + w.size()] == ' ' || line[i + w.size()] == '\t' ||
         line[i + w.size()] == '"' || line[i + w.size()] == '\''))
      return true;
  }
  return false;
}

}  // namespace

bool CopyGraphWithData(const std::string& source, const std::string& target, bool make_unique) {
  QByteArray script;
  if (!read_all(source, script)) return false;
  QString to = qpath(target);
  if (make_unique && QFileInfo::exists(to)) {
    QStringList used;
    to = MakeUniqueFileName(to, true, used);
    if (to.isEmpty()) return false;
  }
  // Relative data names are resolved against the script's own folder, not the current directory of
  // the program.
  const QDir source_dir = QFileInfo(qpath(source)).absoluteDir();
  const QDir target_dir = QFileInfo(to).absoluteDir();
  // The data files named in plot commands (continued lines included) are
  // copied beside the script and named there by their new paths.
  std::string out;
  bool in_plot = false;
  const std::string text = script.toStdString();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, next - pos);
    pos = next;
    // body is the line without its line end, so that a closing backslash can be seen; the original
    // line end is put back below.
    std::string body = line;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    if (starts_plot(body)) in_plot = true;
    if (in_plot) {
      std::string rewritten;
      std::size_t from = 0;
      for (const Quoted& q : quoted_texts(body)) {
        const QString name = QString::fromLocal8Bit(q.text);
        const QString data = QDir::isAbsolutePath(name) ? name : source_dir.filePath(name);
        const QFileInfo info(data);
        // Titles and other quoted texts that name no file are skipped. As from does not move, they
        // are carried over unchanged with the next piece.
        if (q.text.empty() || !info.isFile()) continue;
        const QString copy = target_dir.filePath(info.fileName());
        // Data already lying in the target folder must not reach the removal, which would delete
        // the only copy. The removal itself is needed because QFile::copy refuses to overwrite.
        if (!same_file(copy, data)) {
          QFile::remove(copy);
          if (!QFile::copy(data, copy)) continue;
        }
        rewritten += body.substr(from, q.start - from);
        rewritten += GnuplotQuoted(copy).toLocal8Bit().toStdString();
        from = q.start + q.length;
      }
      rewritten += body.substr(from);
      line = rewritten + line.substr(body.size());
      // A trailing backslash keeps the next line in the plot command, though it does not begin
      // with a plot word.
      in_plot = !body.empty() && body.back() == '\\';
    }
    out += line;
  }
  QSaveFile f(to);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(out.data(), qint64(out.size()));
  // commit also fails when an earlier write did, so the write above needs no check of its own.
  // Data files copied by then stay in the target folder.
  return f.commit();
}

std::string RebaseItemLocations(const std::string& source_workspace,
                                const std::string& target_workspace, const std::string& text,
                                std::string_view key) {
  try {
    const std::string source_folder = PathFolder(source_workspace);
    const std::string target_folder = PathFolder(target_workspace);
    // Each file to the target folder under its own name, replacing what is
    // there, up to the first that fails. A file that already lies there is
    // left alone (replacing it would remove the only copy).
    auto copy_all = [&](Strings paths) {
      PrefixBareFileNames(source_folder, paths);
      for (const std::string& p : paths) {
        const QString from = qpath(p), to = qpath(target_folder + PathFileName(p));
        if (same_file(from, to)) continue;
        if (!QFileInfo::exists(from)) break;
        QFile::remove(to);
        if (!QFile::copy(from, to)) break;
      }
    };
    std::string out = text;
    // Data: the files are copied; their locations stay as they are.
    copy_all(SelectDataLocations(GetFolderItemAttributes(out, "Data", "location"),
                                 GetFolderItemAttributes(out, "Data", "type")));
    // Graphs: each script with the data it plots.
    Strings graphs = GetFolderItemAttributes(out, "Graphs", "location");
    // Taken before the folder is prefixed, so both lists keep the same order and index i means the
    // same graph in each.
    Strings graph_names = graphs;
    ReduceToFileNames(graph_names);
    PrefixBareFileNames(source_folder, graphs);
    // The result is not looked at: a graph that cannot be copied does not stop the export, and its
    // location still becomes a bare name.
    for (std::size_t i = 0; i < graphs.size(); ++i)
      CopyGraphWithData(graphs[i], target_folder + graph_names[i], false);
    out = SetFolderItemAttributes(out, "Graphs", "location", graph_names);
    // Other: plain copies, named by their file names.
    const Strings others = GetFolderItemAttributes(out, "Other", "location");
    copy_all(others);
    Strings other_names = others;
    ReduceToFileNames(other_names);
    out = SetFolderItemAttributes(out, "Other", "location", other_names);
    // An export whose workspace file could not be written has not happened.
    return SaveWorkspaceFile(target_workspace, out, key).empty() ? std::string() : out;
  } catch (const std::exception&) {
    return {};
  }
}

int CopyItemAs(std::string& text, const std::string& title, const std::string& path,
               const std::string& new_path, bool keep_full_path) {
  try {
    if (!HasItemTitle(text, title)) return 2;
    QByteArray bytes;
    // The source is read whole before anything is written. text is still untouched when this
    // fails.
    if (!read_all(path, bytes) || !WriteTextFile(qpath(new_path), bytes)) return 1;
    const std::string folder = GetItemFolder(text, title);
    const std::string new_title = PathFileName(new_path);
    // This also answers 3 when new_path ends in the item's own title, because the item itself
    // already holds it.
    if (HasItemTitle(text, new_title)) return 3;
    const std::string location = keep_full_path ? new_path : new_title;
    // The title changes first, so the next call has to look the item up under its new title.
    text = SetItemAttribute(text, folder, title, "title", new_title);
    text = SetItemAttribute(text, folder, new_title, "location", location);
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

}  // namespace vk::fe::ws
