// When the commands of the Data menu that act on a data window are enabled:
// the grid's editing commands by the current cell, Create New Graph by the
// rows, and the engine commands by the run state. No widgets.
#pragma once

#include "frontend/base/callback_messages.hpp"

namespace vk::fe {

// The Data menu's grid commands by their ids.
namespace datacmd {
inline constexpr int InsertCell = 55102, InsertColumnLeft = 55080, InsertColumnRight = 55079,
                     InsertRowAbove = 55077, InsertRowBelow = 55078, DeleteCell = 55070,
                     DeleteColumn = 55069, DeleteRow = 55068, SelectColumn = 55081,
                     SelectRow = 55082, ColumnWidth = 55084, RowHeight = 55085, AutoSizeAll = 55083,
                     AutoSizeColumns = 55086, AutoSizeRows = 55087, SortAscending = 55088,
                     SortDescending = 55089, ResetSort = 55090, LockSortOrder = 55091,
                     RenameVariable = 55067, RenameMultiple = 55231, SetHeaderRow = 55127,
                     CreateNewGraph = 55116, LoadImmediately = 55134, GenerateVariable = 55107,
                     CreateSnapshot = 55232;
}  // namespace datacmd

// The grid commands in the order of the grid's own command list.
extern const int kGridCommandIds[22];

struct DataMenuState {
  bool data_window = false;  // the active document is a data window
  bool editable = true;
  bool current_cell = false;  // a data cell is current (not a heading, not none)
  bool matrix = false;
  int data_rows = 0;
  RunMode run_mode = RunMode::None;
  EngineState engine_state = EngineState::NotReady;
  PendingAction pending_action = PendingAction::Normal;
};

// Whether the command of an id is enabled; ids that are not grid commands
// are false.
bool DataCommandEnabled(int id, const DataMenuState& s);

}  // namespace vk::fe
