#include "app/MenuItem.h"

#include <array>

namespace tarnel {

std::string_view MenuItemName(MenuItem item) {
  static constexpr std::array<std::string_view, kMenuItemCount> kNames = {
      "mnuFile",
      "mnuFileNew",
      "mnuFileOpen",
      "mnuSep1",
      "mnuFileSave",
      "mnuFileSaveAs",
      "mnuSep5",
      "mnuFileExport",
      "mnuFilePrint",
      "mnuSep2",
      "mnuExit",
      "mnuMode",
      "mnuModeAnalyse",
      "mnuModeEdit",
      "mnuEdit",
      "mnuEditAddNode",
      "mnuEditEditNode",
      "mnuEditDeleteNode",
      "mnuSep3",
      "mnuEditAddLink",
      "mnuEditDeleteLink",
      "mnuSep4",
      "mnuEditClearSelection",
      "mnuEditAnalyseMode",
      "mnuAnalyse",
      "mnuAnalyseCriticalTree",
      "mnuAnalyseGantt",
      "mnuHelp",
      "mnuHelpBuilding",
      "mnuHelpAnalysis",
      "mnuFileExportSchedule",
      "mnuAnalyseSchedule",
      "mnuSep6",
      "mnuEditUndo",
      "mnuEditRedo",
      "mnuView",
      "mnuViewZoomIn",
      "mnuViewZoomOut",
      "mnuViewActualSize",
      "mnuViewFitWeb",
      "mnuSep7",
      "mnuViewFindTask",
  };
  return kNames[static_cast<int>(item)];
}

}  // namespace tarnel
