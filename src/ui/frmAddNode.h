#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnel {

// The node dialog: a key and a length. OK (the default button, Enter) hides it; Cancel (Esc)
// sets Cancelled, then hides it. A new dialog is made for every showing.
class frmAddNode : public QDialog {
  Q_OBJECT

 public:
  explicit frmAddNode(QWidget* owner = nullptr);

  bool Cancelled = false;

  QLabel* Label1;
  QLineEdit* Key;
  QLabel* Label2;
  QLineEdit* Length;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void reject() override;  // Esc, Cancel and any close of the window

 private:
  // A place or size in twips as pixels at this screen's resolution.
  int PixelsX(int twips) const;
  int PixelsY(int twips) const;
  QRect TwipsRect(int left, int top, int width, int height) const;
};

}  // namespace tarnel
