// The rows of the Messages pane: the icon of the row's class, the script line
// and the message. A run can list hundreds of thousands of warnings, so the
// rows are kept compactly (their texts in one store, no object per row) and
// reach the list in batches: a row added is published to the view with the
// rows added after it, at most a few times a second, and the view lays its
// rows out once per batch instead of once per row. Every row is kept; the
// readers below see the rows not yet published too.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk::fe {

class MessagesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { IconColumn = 0, LineColumn = 1, MessageColumn = 2 };

  explicit MessagesModel(QObject* parent = nullptr);

  // The look of a row class (-1 no icon, 1 warning, 2 error, 3 note): the
  // icon of column 0 and the colour of the message.
  void setRowLook(int row_class, const QVariant& icon, const QVariant& foreground);

  // Adds a row at the end (texts in the engine's 8-bit encoding).
  void addRow(int row_class, std::string_view line, std::string_view message);
  void clear();
  // Publishes the rows added since the last batch now.
  void publish();

  // Every row added, published or not.
  int rows() const { return count_; }
  int rowClass(int i) const { return row(i).row_class; }
  QString text(int row, int column) const;
  // True when a row's message holds the text.
  bool contains(std::string_view text) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // Rows were published: the list shows its last row.
  void rowsPublished();

 private:
  // A row's texts lie in one block of the store: its line text, then its
  // message. The store grows by whole blocks and never moves what it holds,
  // so a long run's rows are written once instead of copied at each growth.
  struct Row {
    std::uint32_t block;
    std::uint32_t at;
    std::uint32_t message_size;
    std::uint16_t line_size;
    std::int8_t row_class;
  };
  // Memory of the store, taken from the system in whole blocks with its pages
  // in place: a page the program touches first costs a fault each, which on
  // a busy machine took longer than everything else done for a row.
  struct Unmap {
    std::size_t bytes;
    void operator()(void* p) const;
  };
  using Memory = std::unique_ptr<void, Unmap>;
  static Memory allocate(std::size_t bytes);
  struct Block {
    Memory memory;
    char* data = nullptr;
    std::size_t size = 0, capacity = 0;
  };
  static constexpr std::size_t kRowsPerChunk = 1 << 16;
  const Row& row(int i) const {
    const auto n = static_cast<std::size_t>(i);
    return static_cast<const Row*>(rows_[n / kRowsPerChunk].get())[n % kRowsPerChunk];
  }
  std::string_view line_of(const Row& r) const {
    return {blocks_[r.block].data + r.at, r.line_size};
  }
  std::string_view message_of(const Row& r) const {
    return {blocks_[r.block].data + r.at + r.line_size, r.message_size};
  }

  std::vector<Memory> rows_;  // chunks of kRowsPerChunk rows
  std::vector<Block> blocks_;
  int count_ = 0;
  int published_ = 0;
  QTimer publish_timer_;
  std::array<QVariant, 4> icons_, foregrounds_;
};

}  // namespace vk::fe
