/*
 * Turns a menu item into its object name by using the enum value as an index into a fixed table.
 */
#include "app/MenuItem.h"

#include <array>

namespace tarnel {

std::string_view MenuItemName(MenuItem item) {
  // The names must stand in the enum's order: mnuFileExport has the value 5 and so takes the sixth
  // name. The array's size rejects a surplus name, but one too few still compiles and leaves the
  // last entry empty.
  static constexpr std::array<std::string_view, kMenuItemCount> kNames = {
      "mnuFile",
      "mnuFileNew",
      "mnuFileOpen",
      "mnuFileSave",
      "mnuFileSaveAs",
      "mnuFileExport",
      "mnuFilePrint",
      "mnuExit",
      "mnuMode",
      "mnuModeAnalyse",
      "mnuModeEdit",
      "mnuEdit",
      "mnuEditAddNode",
      "mnuEditEditNode",
      "mnuEditDeleteNode",
      "mnuEditAddLink",
      "mnuEditDeleteLink",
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
      "mnuEditUndo",
      "mnuEditRedo",
      "mnuFileImport",
      "mnuFileExportProject",
      "mnuView",
      "mnuViewZoomIn",
      "mnuViewZoomOut",
      "mnuViewActualSize",
      "mnuViewFitWeb",
      "mnuViewFindTask",
      "mnuViewArrangeWeb",
  };
  return kNames[static_cast<int>(item)];
}

}  // namespace tarnel
