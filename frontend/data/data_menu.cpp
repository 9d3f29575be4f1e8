/*
 * Answers from a plain snapshot of the window's state whether a Data menu command is enabled, and
 * lists the grid's command ids in order. With no data window nothing is enabled; after that the
 * groups differ in needing a current cell, an editable table, data rows or an idle engine. Nothing
 * is stored between calls, so an answer holds just for the state passed in.
 */
#include "frontend/data/data_menu.hpp"

namespace vk::fe {

// With fewer than 22 entries the tail would be filled with 0, an id DataCommandEnabled answers
// with false.
const int kGridCommandIds[22] = {
    datacmd::InsertCell,     datacmd::InsertColumnLeft, datacmd::InsertColumnRight,
    datacmd::InsertRowAbove, datacmd::InsertRowBelow,   datacmd::DeleteCell,
    datacmd::DeleteColumn,   datacmd::DeleteRow,        datacmd::SortAscending,
    datacmd::SortDescending, datacmd::ResetSort,        datacmd::LockSortOrder,
    datacmd::RenameVariable, datacmd::RenameMultiple,   datacmd::SetHeaderRow,
    datacmd::SelectColumn,   datacmd::SelectRow,        datacmd::ColumnWidth,
    datacmd::RowHeight,      datacmd::AutoSizeAll,      datacmd::AutoSizeColumns,
    datacmd::AutoSizeRows};

bool DataCommandEnabled(int id, const DataMenuState& s) {
  if (!s.data_window) return false;
  // The default engine state is NotReady, so a state left unfilled keeps the engine commands
  // disabled.
  const bool engine_free = !s.matrix && s.run_mode == RunMode::None &&
                           s.engine_state == EngineState::Idle && s.data_rows >= 1;
  const bool no_console = s.pending_action != PendingAction::ConsoleOpen;
  using namespace datacmd;
  switch (id) {
    case InsertCell:
    case InsertColumnLeft:
    case InsertColumnRight:
    case InsertRowAbove:
    case InsertRowBelow:
    case DeleteCell:
    case DeleteColumn:
    case DeleteRow:
      return s.editable && s.current_cell;
    case RenameVariable:
    case RenameMultiple:
    case SetHeaderRow:
      return s.editable && s.current_cell && !s.matrix;
    case SelectColumn:
    case SelectRow:
    case ColumnWidth:
    case RowHeight:
    case SortAscending:
    case SortDescending:
      return s.current_cell;
    case AutoSizeAll:
    case AutoSizeColumns:
    case AutoSizeRows:
    case ResetSort:
    case LockSortOrder:
      // These act on the whole table, so no current cell is needed.
      return true;
    case CreateNewGraph:
      return s.data_rows >= 1;
    case LoadImmediately:
      return engine_free;
    case GenerateVariable:
      return engine_free && no_console;
    case CreateSnapshot:
      return no_console;
    default:
      return false;
  }
}

}  // namespace vk::fe
