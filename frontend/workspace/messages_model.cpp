#include "frontend/workspace/messages_model.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <new>

namespace vk::fe {

namespace {

// The first rows of a run show at once; later batches wait longer as the list
// grows, since the view lays out all its rows for each batch (about 30 ns a
// row): a batch every 50 ms at first, every 350 ms at 600,000 rows.
// Bytes of message text a block of the store holds (a longer row gets a
// block of its own size).
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

int publish_delay_ms(int published) {
  return published < 200 ? 0 : 50 + std::min(published / 2000, 450);
}

}  // namespace

void MessagesModel::Unmap::operator()(void* p) const { munmap(p, bytes); }

MessagesModel::Memory MessagesModel::allocate(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return Memory(p, Unmap{bytes});
}

MessagesModel::MessagesModel(QObject* parent) : QAbstractTableModel(parent) {
  publish_timer_.setSingleShot(true);
  connect(&publish_timer_, &QTimer::timeout, this, &MessagesModel::publish);
}

void MessagesModel::setRowLook(int row_class, const QVariant& icon, const QVariant& foreground) {
  if (row_class < 0 || row_class >= static_cast<int>(icons_.size())) return;
  icons_[static_cast<std::size_t>(row_class)] = icon;
  foregrounds_[static_cast<std::size_t>(row_class)] = foreground;
}

void MessagesModel::addRow(int row_class, std::string_view line, std::string_view message) {
  line = line.substr(0, std::numeric_limits<std::uint16_t>::max());
  message = message.substr(0, std::numeric_limits<std::uint32_t>::max() - line.size());
  const std::size_t need = line.size() + message.size();
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < need) {
    Block b;
    b.capacity = std::max(kBlockBytes, need);
    b.memory = allocate(b.capacity);
    b.data = static_cast<char*>(b.memory.get());
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  const auto n = static_cast<std::size_t>(count_);
  if (n % kRowsPerChunk == 0) rows_.push_back(allocate(kRowsPerChunk * sizeof(Row)));
  static_cast<Row*>(rows_.back().get())[n % kRowsPerChunk] = {
      static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(b.size),
      static_cast<std::uint32_t>(message.size()), static_cast<std::uint16_t>(line.size()),
      static_cast<std::int8_t>(row_class)};
  std::copy(line.begin(), line.end(), b.data + b.size);
  std::copy(message.begin(), message.end(), b.data + b.size + line.size());
  b.size += need;
  ++count_;
  if (!publish_timer_.isActive()) publish_timer_.start(publish_delay_ms(published_));
}

void MessagesModel::clear() {
  publish_timer_.stop();
  beginResetModel();
  // A long run's rows take tens of megabytes: given back, not kept for the next.
  rows_.clear();
  rows_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  count_ = 0;
  published_ = 0;
  endResetModel();
}

void MessagesModel::publish() {
  publish_timer_.stop();
  const int n = rows();
  if (n == published_) return;
  beginInsertRows({}, published_, n - 1);
  published_ = n;
  endInsertRows();
  emit rowsPublished();
}

QString MessagesModel::text(int i, int column) const {
  if (i < 0 || i >= count_) return {};
  const Row& r = row(i);
  switch (column) {
    case IconColumn:
      return QStringLiteral(" ");
    case LineColumn: {
      const auto t = line_of(r);
      return QString::fromLocal8Bit(t.data(), static_cast<qsizetype>(t.size()));
    }
    case MessageColumn: {
      const auto t = message_of(r);
      return QString::fromLocal8Bit(t.data(), static_cast<qsizetype>(t.size()));
    }
    default:
      return {};
  }
}

bool MessagesModel::contains(std::string_view text) const {
  if (text.empty()) return count_ > 0;
  // Each block is searched whole; a match counts when it lies within one
  // row's message (rows follow each other in a block by position).
  int first = 0;  // the first row of the block searched
  for (std::uint32_t k = 0; k < blocks_.size(); ++k) {
    const std::string_view block(blocks_[k].data, blocks_[k].size);
    int end = first;
    while (end < count_ && row(end).block == k) ++end;
    for (auto p = block.find(text); p != std::string_view::npos; p = block.find(text, p + 1)) {
      // The last row of the block that starts at or before p.
      int lo = first, hi = end - 1;
      while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (row(mid).at <= p)
          lo = mid;
        else
          hi = mid - 1;
      }
      const Row& r = row(lo);
      const std::size_t begin = r.at + r.line_size;
      if (p >= begin && p + text.size() <= begin + r.message_size) return true;
    }
    first = end;
  }
  return false;
}

int MessagesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

int MessagesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant MessagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= published_) return {};
  const Row& r = row(index.row());
  const bool looked = r.row_class > 0 && r.row_class < static_cast<int>(icons_.size());
  switch (role) {
    case Qt::DisplayRole:
      return text(index.row(), index.column());
    case Qt::DecorationRole:
      if (index.column() == IconColumn && looked)
        return icons_[static_cast<std::size_t>(r.row_class)];
      return {};
    case Qt::ForegroundRole:
      if (index.column() == MessageColumn && looked)
        return foregrounds_[static_cast<std::size_t>(r.row_class)];
      return {};
    default:
      return {};
  }
}

QVariant MessagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case IconColumn:
      return QStringLiteral(" ");
    case LineColumn:
      return tr("Line");
    case MessageColumn:
      return tr("Message");
    default:
      return {};
  }
}

}  // namespace vk::fe
