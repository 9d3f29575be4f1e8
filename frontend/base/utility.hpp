// Small text, path and file routines shared by the windows.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vk::fe {

QStringList SplitString(const QString& text, QChar delimiter);
QString ColourToHex(std::int32_t colour);       // 0x00BBGGRR -> "rrggbb"
std::int32_t HexToColour(const QString& text);  // "#rrggbb" or "rrggbb", else white
QString StripNumberSuffix(const QString& path);
// A file name beside path that neither exists nor is in used (which receives it).
QString MakeUniqueFileName(const QString& path, bool keep_folder, QStringList& used);
QString NormaliseLineBreaks(const QString& text, int form);
// Writes through a temporary file renamed over the target, so a failed save
// never truncates the user's file.
bool WriteTextFile(const QString& path, const QByteArray& bytes);

// Appends the pieces of text between delimiters to list (as SplitString).
void SplitStringInto(const QString& text, QChar delimiter, QStringList& list);
QString& TrimString(QString& text);  // white space off both ends, in place
QString& TrimRight(QString& text);   // trailing white space off, in place
// True when the two paths lie in the same folder (letter case ignored).
bool ComparePaths(const QString& a, const QString& b);
// Copies each source (in source_folder) to its target (in target_folder),
// replacing existing files: the number copied, -1 for lists of different
// lengths or at the first copy that fails.
int CopyFileList(const QStringList& sources, const QStringList& targets,
                 const QString& source_folder, const QString& target_folder);
// Copies source to target (made unique first when asked); the target used, empty on failure.
QString CopyFileUnique(const QString& source, const QString& target, bool make_unique);
// Runs a program to its end while the event loop keeps the windows alive;
// false when it cannot be started.
bool RunProcessAndWait(const QString& program, const QStringList& arguments);
qint64 GetFileSize(const QString& path);  // 0 when there is no such file
QStringList GetFileNames(const QStringList& paths);
QByteArray ReadTextFile(const QString& path);                // every byte; empty when unreadable
void ReadFileBytes(const QString& path, QByteArray& bytes);  // appends every byte
// Opens the path with the desktop's default program.
bool OpenWithShell(const QString& path);
bool ContainsNoCase(const QStringList& list, const QString& text);
// Position of pattern at or after start, letter case ignored; -1 when none.
int FindNoCase(const QString& text, const QString& pattern, int start);
// The last occurrence within the first start - 1 characters, as its position
// plus 1; -1 when none. ReverseFindNoCase ignores letter case.
int ReverseFindText(const QString& text, const QString& pattern, int start);
int ReverseFindNoCase(const QString& text, const QString& pattern, int start);
// Every occurrence of from (left to right, not overlapping) replaced by to.
QString ReplaceAll(const QString& text, const QString& from, const QString& to);

}  // namespace vk::fe
