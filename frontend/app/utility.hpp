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

}  // namespace vk::fe
