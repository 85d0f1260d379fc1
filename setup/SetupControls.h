// The setup dialog's own controls: the numbers-only field, the group box with
// its frame through the caption, the radio group laid out in columns, and the
// caption labels of every page.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QLabel;
class QRadioButton;

// The settings file ends a value at ";" and a line at a line break: a field
// with this validator takes neither.
class QValidator;
QValidator* FileSafe(QObject* parent);

// A caption label at place, its text at the top left; a click on it or its
// mnemonic goes to buddy, when there is one.
QLabel* MakeCaption(QWidget* parent, const QString& name, const QRect& place, const QString& text,
                    QWidget* buddy = nullptr);
// The caption of a field, named after it: 13 pixels high, 3 above it, as wide
// as the field and extraWidth more.
QLabel* AttachCaption(QWidget* field, const QString& text, int extraWidth = 0);

// A field that takes numbers only, typed: no pasting by any means (the
// shortcuts, Shift+Insert, the context menu, the X selection, dropping).
// Exit is raised when the focus goes to another control of the same window.
class TNumericEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNumericEdit(QWidget* parent);
  std::function<void()> OnExit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A group box whose etched frame runs through the middle of its caption, so
// that controls placed for that look sit inside the frame.
class TGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A group box of radio buttons laid out in columns, one of them chosen.
class TRadioGroup : public TGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);
  int ItemIndex() const;  // -1 when none is chosen
  // Outside the items' range: none chosen.
  void SetItemIndex(int index);
  // The chosen button takes the focus, as a radio group does.
  void SetFocus();
  QRadioButton* Item(int index) const { return FItems.at(index); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ArrangeButtons();
  int FColumns = 1;
  QButtonGroup* FGroup = nullptr;
  QList<QRadioButton*> FItems;
};
