// The Data menu's grid commands: which are enabled for which active window,
// current cell, kind of dataset and run state.
#include "frontend/data/data_menu.hpp"

#include <gtest/gtest.h>

using namespace vk::fe;

namespace {

// Baseline for the table below: a data window with a current cell, five data rows and an idle
// engine. Fields not set here keep the defaults of DataMenuState, and the cases copy this state
// and change only what they are about, so a different result points to that change.
DataMenuState grid_at_cell() {
  DataMenuState s;
  s.data_window = true;
  s.current_cell = true;
  s.data_rows = 5;
  s.engine_state = EngineState::Idle;
  return s;
}

}  // namespace

TEST(DataMenu, CommandsFollowTheWindowTheCellAndTheRunState) {
  using namespace datacmd;
  const DataMenuState at_cell = grid_at_cell();
  // Built from the defaults rather than from at_cell; the engine is still set to Idle, so a
  // refused LoadImmediately cannot be put down to a busy engine.
  DataMenuState no_window;  // a script, graph or no window is active
  no_window.engine_state = EngineState::Idle;
  DataMenuState no_cell = at_cell;
  no_cell.current_cell = false;
  DataMenuState read_only = at_cell;
  read_only.editable = false;
  DataMenuState matrix = at_cell;
  matrix.matrix = true;
  DataMenuState empty = at_cell;
  empty.data_rows = 0;
  DataMenuState running = at_cell;
  // A run changes two fields together, so this case alone does not tell which of them disables a
  // command; the starting case below changes the engine state only.
  running.run_mode = RunMode::Run;
  running.engine_state = EngineState::Busy;
  DataMenuState console = at_cell;
  // The engine stays Idle here, so the refusals in this case come from the pending action alone.
  console.pending_action = PendingAction::ConsoleOpen;
  DataMenuState starting = at_cell;
  starting.engine_state = EngineState::NotReady;

  struct Case {
    const char* what;
    // A reference, not a copy: each row must name a local declared above, since a temporary would
    // be gone before the loop reads it.
    const DataMenuState& state;
    // The lists need not cover every command. An id in neither goes unchecked, as GenerateVariable
    // does when there is no current cell.
    std::vector<int> enabled, disabled;
  };
  const std::vector<Case> cases = {
      {"a data cell is current",
       at_cell,
       {InsertCell,     InsertColumnLeft, InsertColumnRight, InsertRowAbove,  InsertRowBelow,
        DeleteCell,     DeleteColumn,     DeleteRow,         SelectColumn,    SelectRow,
        ColumnWidth,    RowHeight,        SortAscending,     SortDescending,  ResetSort,
        LockSortOrder,  AutoSizeAll,      AutoSizeColumns,   AutoSizeRows,    RenameVariable,
        RenameMultiple, SetHeaderRow,     CreateNewGraph,    LoadImmediately, GenerateVariable,
        CreateSnapshot},
       {}},
      {"no data window",
       no_window,
       {},
       {InsertCell, DeleteRow, SelectColumn, AutoSizeAll, ResetSort, RenameVariable, CreateNewGraph,
        LoadImmediately, GenerateVariable, CreateSnapshot}},
      {"no current cell",
       no_cell,
       {AutoSizeAll, AutoSizeColumns, AutoSizeRows, ResetSort, LockSortOrder, CreateNewGraph,
        LoadImmediately, CreateSnapshot},
       {InsertCell, InsertColumnLeft, DeleteColumn, DeleteRow, SelectColumn, SelectRow, ColumnWidth,
        RowHeight, SortAscending, SortDescending, RenameVariable, SetHeaderRow}},
      {"editing switched off",
       read_only,
       {SelectColumn, SelectRow, ColumnWidth, SortAscending, AutoSizeAll},
       {InsertCell, InsertRowBelow, DeleteCell, DeleteRow, RenameVariable, RenameMultiple,
        SetHeaderRow}},
      {"a matrix",
       matrix,
       {InsertCell, DeleteColumn, SortAscending, CreateNewGraph, CreateSnapshot},
       {RenameVariable, RenameMultiple, SetHeaderRow, LoadImmediately, GenerateVariable}},
      {"no data rows",
       empty,
       {InsertCell, AutoSizeAll, CreateSnapshot},
       {CreateNewGraph, LoadImmediately, GenerateVariable}},
      {"a run is going",
       running,
       {InsertCell, CreateNewGraph, CreateSnapshot},
       {LoadImmediately, GenerateVariable}},
      {"a console is open",
       console,
       {InsertCell, LoadImmediately, CreateNewGraph},
       {GenerateVariable, CreateSnapshot}},
      {"the engine is not ready",
       starting,
       {InsertCell, CreateNewGraph, CreateSnapshot},
       {LoadImmediately, GenerateVariable}},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop carry on after a mismatch, so one run reports every wrong id with its
    // case.
    for (int id : c.enabled) EXPECT_TRUE(DataCommandEnabled(id, c.state)) << c.what << ": " << id;
    for (int id : c.disabled) EXPECT_FALSE(DataCommandEnabled(id, c.state)) << c.what << ": " << id;
  }
  // Ids of other menus are never grid commands.
  EXPECT_FALSE(DataCommandEnabled(57607, at_cell));
}
