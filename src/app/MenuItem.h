#pragma once

#include <string_view>

namespace tarnel {

// Every menu and menu item of the main window: those of the first design in menu-bar order,
// then those added since. The names are the object names of the window's QMenu and QAction
// objects.
enum class MenuItem {
  // The first design, in menu-bar order.
  mnuFile,
  mnuFileNew,
  mnuFileOpen,
  mnuSep1,
  mnuFileSave,
  mnuFileSaveAs,
  mnuSep5,
  mnuFileExport,
  mnuFilePrint,
  mnuSep2,
  mnuExit,
  mnuMode,
  mnuModeAnalyse,
  mnuModeEdit,
  mnuEdit,
  mnuEditAddNode,
  mnuEditEditNode,
  mnuEditDeleteNode,
  mnuSep3,
  mnuEditAddLink,
  mnuEditDeleteLink,
  mnuSep4,
  mnuEditClearSelection,
  mnuEditAnalyseMode,
  mnuAnalyse,
  mnuAnalyseCriticalTree,
  mnuAnalyseGantt,
  mnuHelp,
  mnuHelpBuilding,
  mnuHelpAnalysis,
  // Added since.
  mnuFileExportSchedule,
  mnuAnalyseSchedule,
  mnuSep6,
  mnuEditUndo,
  mnuEditRedo,
  // The View menu, between Analysis and Help.
  mnuView,
  mnuViewZoomIn,
  mnuViewZoomOut,
  mnuViewActualSize,
  mnuViewFitWeb,
  mnuSep7,
  mnuViewFindTask,
};

inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::mnuViewFindTask) + 1;

std::string_view MenuItemName(MenuItem item);

}  // namespace tarnel
