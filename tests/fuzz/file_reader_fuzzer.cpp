// libFuzzer target: the windowed program's file readers. The first byte of
// an input chooses the reader, the rest is the file's bytes: a .csv file, a
// text data file (.vkd), a matrix file opened as a matrix (.mtx), an .xlsx
// workbook, or a workspace file (.vkw, whose folders and data items are then
// listed). Each input is written to one file in a private folder on a memory
// file system ($VK_FUZZ_DIR, else /dev/shm, else $TMPDIR or /tmp), removed
// at exit; the readers only read it.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/base/settings.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/workspace/workspace_file.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace fs = std::filesystem;

namespace {

fs::path folder;

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
} cleanup;

void make_folder() {
  const char* given = std::getenv("VK_FUZZ_DIR");
  fs::path base = given && *given ? fs::path(given) : fs::path("/dev/shm");
  std::error_code ec;
  if (!fs::is_directory(base, ec)) base = fs::temp_directory_path();
  std::string pattern = (base / "vk_file_fuzz_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("file_reader_fuzzer: mkdtemp");
    std::exit(2);
  }
  folder = pattern;
}

QString write_input(const char* name, const std::uint8_t* data, std::size_t size) {
  const fs::path p = folder / name;
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror("file_reader_fuzzer: write");
    std::exit(2);
  }
  return QString::fromStdString(p.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (folder.empty()) make_folder();
  if (size == 0) return 0;
  const int kind = data[0] % 5;
  ++data;
  --size;
  using namespace vk::fe;
  switch (kind) {
    case 0:
    case 1: {
      const DatasetLoad l = LoadDataset(write_input(kind == 0 ? "in.csv" : "in.vkd", data, size));
      // Every cell can be shown.
      for (std::size_t r = 0; r < l.data.rowCount() && r < 64; ++r)
        for (std::size_t c = 0; c < l.data.columnCount() && c < 64; ++c) (void)l.data.text(r, c);
      break;
    }
    case 2:
      (void)LoadDataset(write_input("in.mtx", data, size), {.matrix_mode = true});
      break;
    case 3:
      (void)LoadDataset(write_input("in.xlsx", data, size));
      break;
    case 4: {
      const QString p = write_input("in.vkw", data, size);
      const std::string text =
          ws::LoadWorkspaceFile(QFile::encodeName(p).toStdString(), kDefaultWorkspaceKey);
      if (!text.empty()) {
        for (const std::string& f : ws::GetFolderTitles(text))
          (void)ws::GetFolderItemAttributes(text, f, "location");
      }
      break;
    }
  }
  return 0;
}
