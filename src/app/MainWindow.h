#pragma once

#include <string>

#include "display/Surface.h"
#include "model/Editor.h"
#include "model/Frame.h"
#include "model/MenuItem.h"
#include "model/Prompts.h"
#include "model/Web.h"
#include "model/WindowState.h"

namespace tarnel {

// Mouse buttons as the window reports them (a sum for the buttons held during a move).
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// The main window's behaviour without widgets: the web and its state, the menu commands, the
// mouse, the node dialog loops, the file commands, the modes and shut-down. The Qt window
// (frmTarnel) owns one, implements Frame, Surface and Prompts for it, and turns its events
// into the calls below.
class MainWindow {
 public:
  // programFolder: the folder in which the program is stored (the file dialog starts there);
  // documentsFolder: where it starts instead when the program's folder can't be written.
  MainWindow(Frame& frame, Surface& surface, Prompts& prompts, std::string programFolder,
             std::string documentsFolder);

  // Start-up before the window is shown: Resize set, SetEditMenu.
  void Start();

  // Events.
  void Load();        // remembers the starting size
  void Resized();     // redraws when Resize is set
  void CloseRequest();  // the Save changes question, then CloseDown
  void MouseDown(int button, float X, float Y);  // twips in the client area
  void MouseMove(int buttons, float X, float Y);
  void Click(MenuItem item);  // every menu command, the action menu's included

  void RefreshDisplay();
  void CloseDown();

  // Commands that the menu items run.
  bool ChooseWebFile(int Mode);
  void ClearWeb();
  void SaveWeb(int Mode);
  void OpenWeb();
  void AddNode(float X, float Y);
  void EditNode(const NodePtr& Nd);
  void SelectNode(float X, float Y, int32_t RG);

  Web& web() { return web_; }
  WindowState& state() { return state_; }
  Editor& editor() { return editor_; }
  bool closedDown() const { return closedDown_; }

  float EditHeight = 0;
  float EditWidth = 0;
  float ClickX = 0;
  float ClickY = 0;

 private:
  Frame& frame_;
  Surface& surface_;
  Prompts& prompts_;
  std::string programFolder_;
  std::string documentsFolder_;
  Web web_;
  WindowState state_;
  Editor editor_;
  bool closedDown_ = false;
};

// The two Help texts, exactly as shown.
extern const char* const kHelpBuildingText;
extern const char* const kHelpAnalysisText;

}  // namespace tarnel
