// The workspace file (.vkw): the workspace text packed into 32-bit words with
// its byte length as the last word and enciphered with XXTEA under the
// workspace key; a file that holds the root element's name in clear is read
// as plain XML. Also the workspace export and the copy of an item's file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {

using Words = std::vector<std::uint32_t>;
using KeyWords = std::array<std::uint32_t, 4>;

// Bytes packed four to a word, lowest byte first, the last word zero-padded;
// with_length adds a word holding the byte count.
Words StringToWords(std::string_view text, bool with_length);
Words BytesToWords(const std::vector<unsigned char>& bytes, bool with_length);
// Without the flag every byte of the words; with it the first L bytes, L being
// the last word, or the empty text when L does not fit the words before it.
std::string WordsToString(const Words& words, bool length_in_last_word);
// The key's first 16 bytes packed like a text, padded with zero words.
KeyWords PackKey(std::string_view key);
void EncipherWords(Words& v, const KeyWords& k);  // fewer than two words: unchanged
void DecipherWords(Words& v, const KeyWords& k);

// The stored bytes of a text (empty for an empty text) and the text of stored
// bytes: empty when the size breaks the block rule (a multiple of four bytes,
// one length word after ceil(L / 4) text words) or the key is wrong.
std::string EncipherText(const std::string& text, std::string_view key);
std::string DecipherText(const std::string& bytes, std::string_view key);

// The workspace text of a .vkw file, printed again; empty when the file cannot
// be read, is not a workspace or is damaged.
std::string LoadWorkspaceFile(const std::string& path, std::string_view key);
// Writes the file (locations in its folder made bare file names) through a
// temporary file renamed over it; returns the text as stored, empty when
// nothing was written. An empty text is never written over a file.
std::string SaveWorkspaceFile(const std::string& path, const std::string& text,
                              std::string_view key);

// Copies a graph script to target (made unique first when asked) with the
// data files its plot commands read, which land beside it and are named in
// the copy by their new paths. False when the script could not be copied.
bool CopyGraphWithData(const std::string& source, const std::string& target, bool make_unique);

// Exports the workspace: the files of its Data, Graphs and Other items are
// copied into the target's folder, the Graphs and Other locations become bare
// file names, and the text is written to target. The exported text; empty
// when the workspace file could not be written or the export could not run.
std::string RebaseItemLocations(const std::string& source_workspace,
                                const std::string& target_workspace, const std::string& text,
                                std::string_view key);

// Copies the item's file to new_path and re-points the item (title = the new
// file name; location = new_path or its bare name). 0 done, 1 the copy
// failed, 2 no such item, 3 the new title is taken (the file is copied).
int CopyItemAs(std::string& text, const std::string& title, const std::string& path,
               const std::string& new_path, bool keep_full_path);

}  // namespace vk::fe::ws
