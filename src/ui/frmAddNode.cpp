#include "ui/frmAddNode.h"

#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/Editor.h"
#include "ui/QtText.h"

namespace tarnel {

frmAddNode::frmAddNode(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("frmAddNode");
  setWindowTitle("Add New Node");
  QFont font("Verdana");
  font.setPointSizeF(8.25);
  setFont(font);

  // Made in tab order: OK, Cancel, the key box, the length box; the labels take no focus.
  Label1 = new QLabel("Node Key", this);
  Label2 = new QLabel("Length", this);
  cmdOK = new QPushButton("OK", this);
  cmdCancel = new QPushButton("Cancel", this);
  Key = new QLineEdit(this);
  Length = new QLineEdit("1", this);

  Label1->setObjectName("Label1");
  Label2->setObjectName("Label2");
  cmdOK->setObjectName("cmdOK");
  cmdCancel->setObjectName("cmdCancel");
  Key->setObjectName("Key");
  // One character more than a key may have: a longer text pasted into the box comes across
  // too long, and is refused, rather than cut short without a word.
  Key->setMaxLength(static_cast<int>(kMaxKeyLength) + 1);
  Length->setObjectName("Length");
  // What a screen reader says of the boxes.
  Key->setAccessibleName("Key");
  Length->setAccessibleName("Length");

  // The labels size themselves to their captions from their top-left corners.
  Label1->move(TwipsRect(180, 300, 825, 195).topLeft());
  Label1->adjustSize();
  Label2->move(TwipsRect(480, 780, 570, 195).topLeft());
  Label2->adjustSize();
  Key->setGeometry(TwipsRect(1125, 270, 1755, 315));
  Length->setGeometry(TwipsRect(1125, 765, 1755, 315));
  Key->setAlignment(Qt::AlignCenter);
  Length->setAlignment(Qt::AlignCenter);
  cmdOK->setGeometry(TwipsRect(2580, 1440, 975, 375));
  cmdCancel->setGeometry(TwipsRect(420, 1440, 975, 375));

  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  // Enter presses the button that has the focus, so Cancel takes it once tabbed to; from a
  // text box it presses OK again.
  cmdCancel->setAutoDefault(true);
  setTabOrder(cmdOK, cmdCancel);
  setTabOrder(cmdCancel, Key);
  setTabOrder(Key, Length);
  cmdOK->setFocus();

  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAddNode::reject);

  setFixedSize(PixelsX(4140), PixelsY(1950));
}

void frmAddNode::reject() {
  Cancelled = true;
  QDialog::reject();
}

int frmAddNode::PixelsX(int twips) const {
  return static_cast<int>(std::lround(twips * logicalDpiX() / kTwipsPerInch));
}

int frmAddNode::PixelsY(int twips) const {
  return static_cast<int>(std::lround(twips * logicalDpiY() / kTwipsPerInch));
}

QRect frmAddNode::TwipsRect(int left, int top, int width, int height) const {
  return QRect(PixelsX(left), PixelsY(top), PixelsX(width), PixelsY(height));
}

}  // namespace tarnel
