#pragma once

#include <string_view>

namespace tarnel {

// Every menu and menu item of the main window, in menu-bar order. The names are the object
// names of the window's QMenu and QAction objects.
enum class MenuItem {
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
  mnuSep6,
  mnuEditUndo,
  mnuEditRedo,
  mnuAnalyse,
  mnuAnalyseCriticalTree,
  mnuAnalyseGantt,
  mnuHelp,
  mnuHelpBuilding,
  mnuHelpAnalysis,
};

inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::mnuHelpAnalysis) + 1;

std::string_view MenuItemName(MenuItem item);

}  // namespace tarnel
