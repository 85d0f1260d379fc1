// TFormSetup: the modal settings dialog. It keeps no settings of its own: it
// loads every field from the meter window at each show and writes them back,
// followed by a save of the settings file, only on OK. The CAT page's Check
// button runs the link check (LinkCheck.cpp) on the port the selector shows.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TFormSmeter;

// The dialog's rules that need no window, kept apart so that tests call them.
namespace setupdialog {

// The range clamp of an interval field on leaving: the text it should read.
// Not a 32-bit integer gives the minimum; a number outside the range the
// nearer bound; anything else the text as it was.
QString ClampedText(const QString& text, std::int32_t min, std::int32_t max);

// The dialog's outer top-left: its top at the meter's, centred on the
// meter's width, then pulled in from the right and bottom screen edges only.
QPoint Placement(const QRect& meterFrame, const QSize& dialogFrame, const QSize& screen);

// Whether a key press may reach a numeric field: digits, Backspace and Return
// pass; other characters, control characters (Ctrl+C, X, V, Z ...) and
// Shift+Insert are dropped; keys that type nothing (arrows, Delete) pass.
bool NumericKeyPasses(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// The outcome of a look at the reply gathered so far.
struct ReplyVerdict {
  enum Kind { Waiting, Ok, WrongCommand } kind = Waiting;
  std::uint8_t command = 0;  // the byte at the command position, for WrongCommand
};
// Looks for the first complete frame in buffer (FE FE ... FD, whatever stands
// before the FE FE is skipped) and judges its command byte. A frame too short
// to carry a command, and bytes up to an end byte with no FE FE before it, are
// dropped from buffer and the search goes on. A judged frame is left alone in
// buffer.
ReplyVerdict JudgeModeReply(QByteArray& buffer);

// The waiting turns blink: yellow when the turn ends in 8, 9 or 0.
bool IsYellowTurn(int turn);

}  // namespace setupdialog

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
  int ItemIndex() const;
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

class TFormSetup : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 412;
  static constexpr int kClientHeight = 273;

  // Runs FormCreate, which copies the meter window's info texts.
  explicit TFormSetup(TFormSmeter& meter, QWidget* parent = nullptr);

  // FormShow, then the dialog modally; the modal result.
  int ShowModal();

  // ---- Handlers ----
  void FormShow();
  void PageControlSetupChange();
  void LabelVersioneDblClick();
  void ComboBoxPerseusChange();
  void ButtonDefaultClick();
  void ButtonPositionClick();
  void LabeledEditCATIntervalExit();
  void LabeledEditLockIntervalExit();
  void ButtonOkClick();
  void ButtonTestPerseusClick();  // LinkCheck.cpp
  bool CheckRunning() const { return FCheckRunning; }

  // The status box of the link check: its text and background.
  QString StatusText() const;
  QColor StatusColour() const;
  QColor ButtonFace() const { return FButtonFace; }

  // ---- Controls ----
  QTabWidget* PageControlSetup = nullptr;
  QWidget* TabInfo = nullptr;
  QWidget* TabCAT = nullptr;
  QWidget* TabSystem = nullptr;
  QLabel* ImageSponsor = nullptr;
  QPushButton* ButtonOk = nullptr;
  QPushButton* ButtonCancel = nullptr;

  QFrame* PanelInfo = nullptr;
  QLabel* ImageInfo = nullptr;
  QLabel* LabelAcronimo = nullptr;
  QLabel* LabelVersione = nullptr;
  QLabel* LabelInizio = nullptr;
  QLabel* LabelAggiornamento = nullptr;
  QLabel* LabelProgramma = nullptr;
  QLabel* LabelGrafica = nullptr;
  QLabel* LabelNome = nullptr;
  QLabel* LabelDisclaimer = nullptr;

  TGroupBox* GroupBoxPerseus = nullptr;
  QLabel* LabelCommPerseus = nullptr;
  QLabel* LabelToCatPer = nullptr;
  QLabel* LabelFromCatPer = nullptr;
  QComboBox* ComboBoxPerseus = nullptr;
  QLineEdit* EditToCatPer = nullptr;
  QLineEdit* EditFromCatPer = nullptr;
  QPushButton* ButtonTestPerseus = nullptr;
  QLabel* StaticTextTestPersus = nullptr;

  TRadioGroup* RadioGroupBackGr = nullptr;
  TGroupBox* GroupBoxOffset = nullptr;
  TNumericEdit* LabeledEditTop = nullptr;
  TNumericEdit* LabeledEditLeft = nullptr;
  QPushButton* ButtonDefault = nullptr;
  QPushButton* ButtonPosition = nullptr;
  QLineEdit* LabeledEditPosition = nullptr;
  TGroupBox* GroupBoxTimer = nullptr;
  TNumericEdit* LabeledEditCATInterval = nullptr;
  TNumericEdit* LabeledEditLockInterval = nullptr;
  TRadioGroup* RadioGroupCheckPerseus = nullptr;

 public slots:
  // While a check runs, a request to close waits for its end, so that the
  // meter window cannot be used (and its port taken) under a running check.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  friend class TCheckRun;

  void FormCreate();
  void CreateControls();
  void CreateInfoPage();
  void CreateCatPage();
  void CreateSystemPage();
  void SetTabOrder();
  void Place();
  void SetStatus(const QString& text, const QColor& colour);
  void ShowShortVersion();
  void ClampInterval(TNumericEdit* field, std::int32_t min, std::int32_t max);

  TFormSmeter& FormSmeter;
  QColor FButtonFace;
  // The frame size the dialog was placed with; a window manager adds its
  // frame only once the dialog is mapped, and the placement is then redone.
  QSize FPlacedFrame;
  bool FPlacementPending = false;
  bool FCheckRunning = false;
  int FDeferredResult = -1;
};
