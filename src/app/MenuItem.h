#pragma once

#include <string_view>

namespace tarnel {

// Every menu and menu item of the main window: those of the first design in menu-bar order,
// then those added since. The names are the object names of the window's QMenu and QAction
// objects. Separators are no items: they run nothing, and the window names them itself.
enum class MenuItem {
  // The first design, in menu-bar order.
  mnuFile,
  mnuFileNew,
  mnuFileOpen,
  mnuFileSave,
  mnuFileSaveAs,
  mnuFileExport,
  mnuFilePrint,
  mnuExit,
  mnuMode,
  mnuModeAnalyse,
  mnuModeEdit,
  mnuEdit,
  mnuEditAddNode,
  mnuEditEditNode,
  mnuEditDeleteNode,
  mnuEditAddLink,
  mnuEditDeleteLink,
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
  mnuEditUndo,
  mnuEditRedo,
  mnuFileImport,
  mnuFileExportProject,
  // The View menu, between Analysis and Help.
  mnuView,
  mnuViewZoomIn,
  mnuViewZoomOut,
  mnuViewActualSize,
  mnuViewFitWeb,
  mnuViewFindTask,
  mnuViewArrangeWeb,
};

inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::mnuViewArrangeWeb) + 1;

std::string_view MenuItemName(MenuItem item);

}  // namespace tarnel
