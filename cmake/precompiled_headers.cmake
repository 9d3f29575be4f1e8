# Precompiled headers. The standard and Qt headers that nearly every source
# includes are most of a source's compile time in a cold build (at -O0 in the
# tests, nearly all of it): each target parses them once instead of once per
# source. One precompiled header per target, since GCC takes none made under
# other macro definitions and our targets differ in theirs; a target of one
# source gains nothing and is left without.
option(VK_PCH "Precompile the headers the sources share" ON)

set(VK_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <memory> <optional>
  <string> <string_view> <utility> <vector>)
set(VK_PCH_QT_CORE <QObject> <QString> <QStringList> <QFile> <QDir> <QFileInfo> <QTimer>)
set(VK_PCH_QT_WIDGETS <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton>
  <QVBoxLayout> <QHBoxLayout> <QMenu> <QTreeWidget> <QCheckBox> <QFileDialog> <QMdiArea>
  <QMdiSubWindow> <QToolBar> <QListWidget> <QMessageBox> <QPlainTextEdit> <QHeaderView>)
set(VK_PCH_GTEST <gtest/gtest.h>)

# vk_precompile(target SET...): the named sets (STD, QT_CORE, QT_WIDGETS,
# GTEST) precompiled for the target.
function(vk_precompile target)
  if(NOT VK_PCH)
    return()
  endif()
  set(headers)
  foreach(set ${ARGN})
    list(APPEND headers ${VK_PCH_${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
