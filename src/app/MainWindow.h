#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/Export.h"
#include "app/Frame.h"
#include "app/MenuItem.h"
#include "app/NumberLocale.h"
#include "app/PictureOutput.h"
#include "app/Prompts.h"
#include "app/WindowState.h"
#include "display/Surface.h"
#include "model/Editor.h"
#include "model/Web.h"

namespace tarnel {

// Mouse buttons as the window reports them (a sum for the buttons held during a move).
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// The ways SaveWeb is called.
enum class SaveMode {
  ToCurrent = 0,  // ask for a name only when no file is current
  As = 2,         // always ask for a name
};

// The main window's behaviour without widgets: the web and its state, the menu commands, the
// mouse, the node dialog loops, the file commands, the modes and shut-down. The Qt window
// (frmTarnel) owns one, implements Frame, Surface, Prompts and NumberLocale for it, and turns
// its events into the calls below. Every reference given to the constructor must outlive it.
class MainWindow {
 public:
  // programFolder: the folder in which the program is stored (the file dialog starts there);
  // documentsFolder: where it starts instead when the program's folder can't be written;
  // pictures: where Export Picture and Print make their pictures (without one they do nothing).
  MainWindow(Frame& frame, Surface& surface, Prompts& prompts, const NumberLocale& locale,
             std::string programFolder, std::string documentsFolder,
             PictureOutput* pictures = nullptr);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Start-up before the window is shown: Resize set, SetEditMenu.
  void Start();

  // Events.
  void Load();          // remembers the starting size
  void Resized();       // redraws when Resize is set
  void CloseRequest();  // the Save changes question (once per shut-down), then CloseDown
  void MouseDown(int button, float X, float Y);  // twips in the client area
  void MouseMove(int buttons, float X, float Y);
  void Click(MenuItem item);  // every menu command, the action menu's included

  void RefreshDisplay();
  // Releases the web and closes the window; a second call does nothing.
  void CloseDown();

  // Commands that the menu items run.
  bool ChooseWebFile(FileDialogMode Mode);  // true when a file was chosen
  void ClearWeb();
  bool SaveWeb(SaveMode Mode);  // true when the web was written
  void OpenWeb();
  void AddNode(float X, float Y);
  void EditNode(const NodePtr& Nd);
  // RG kGreen selects FromNode, any other colour ToNode.
  void SelectNode(float X, float Y, Colour RG);

  Web& web() { return web_; }
  WindowState& state() { return state_; }
  Editor& editor() { return editor_; }
  bool closedDown() const { return closedDown_; }
  const std::string& Caption() const { return caption_; }
  // The folder the file dialog opens in: the program's, or the documents folder when the
  // program's folder can't be written.
  std::string DialogFolder() const;
  bool InAnalyseMode() const;

  float EditHeight = 0;
  float EditWidth = 0;
  float ClickX = 0;
  float ClickY = 0;

 private:
  void RunCommand(MenuItem item);
  void New();
  void Exit();
  void AnalyseMode();
  void EditMode();
  void CriticalPathView();
  void GanttView();
  void AddLinkCommand();
  void DeleteNodeCommand();
  void DeleteLinkCommand();
  // Shows the node dialog until its entry is valid; nullopt when it was cancelled. proposed
  // gives the key and length texts of each new dialog.
  struct ValidEntry {
    std::string Key;
    float Length = 0;
    std::string LengthText;
  };
  template <typename Propose>
  std::optional<ValidEntry> AskForNode(const std::string& title, Propose proposed);
  void SetCaption(const std::string& caption);
  // Asks "Save changes" when the web is modified; on Yes saves to the current file.
  void OfferToSave();

  Frame& frame_;
  Surface& surface_;
  Prompts& prompts_;
  const NumberLocale& locale_;
  PictureOutput* pictures_;
  std::string programFolder_;
  std::string documentsFolder_;
  Web web_;
  WindowState state_;
  Editor editor_;
  ExportDefaults exportDefaults_;
  std::string caption_ = kAppTitle;
  bool shuttingDown_ = false;  // the Save changes question of this shut-down has been asked
  bool closedDown_ = false;
};

// The message the node dialog's commands show for an entry they can't take.
inline constexpr const char* kNodeEntryText = "Please enter a Key and a numeric Length";

// The two Help texts, exactly as shown.
extern const char* const kHelpBuildingText;
extern const char* const kHelpAnalysisText;

}  // namespace tarnel
