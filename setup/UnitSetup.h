// TFormSetup: the modal settings dialog. It keeps no settings of its own: it
// loads every field from the meter window at each show and writes them back,
// followed by a save of the settings file, only on OK. The CAT page's Check
// button runs the link check (LinkCheck.cpp) on the port the selector shows;
// the Source page's (SourcePage.cpp) on the source it shows.
// It reaches the meter only through MeterAccess.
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

#include "platform/app/Application.h"
#include "setup/MeterAccess.h"
#include "setup/SetupControls.h"
#include "setup/SetupRules.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TFormSetup : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 412;
  static constexpr int kClientHeight = 273;

  // Runs FormCreate, which copies the meter window's info texts. The
  // application gives the check its sleeps, pending events and error box.
  TFormSetup(MeterAccess& meter, platform::TApplication& application, QWidget* parent = nullptr);

  // Fills the port selector, with current chosen (letter case aside).
  void SetPortList(const QStringList& ports, const QString& current);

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
  // False, with a box saying why, when a typed value cannot be saved: then
  // nothing is stored and the dialog stays.
  bool ButtonOkClick();
  void ButtonTestPerseusClick();  // LinkCheck.cpp
  void ButtonTestSourceClick();   // SourcePage.cpp
  void RadioGroupSourceChange();
  bool CheckRunning() const { return FCheckRunning; }

  // The status box of the link check: its text and background.
  QString StatusText() const;
  QColor StatusColour() const;
  // The check's line on the meter query, under the status box.
  QString MeterLineText() const;
  QColor ButtonFace() const { return FButtonFace; }

  // ---- Controls ----
  QTabWidget* PageControlSetup = nullptr;
  QWidget* TabInfo = nullptr;
  QWidget* TabCAT = nullptr;
  QWidget* TabSystem = nullptr;
  QWidget* TabMeter = nullptr;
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
  QLabel* StaticTextTestMeter = nullptr;  // our own addition: what the meter query came to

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

  QWidget* TabSource = nullptr;
  TRadioGroup* RadioGroupSource = nullptr;
  TGroupBox* GroupBoxServer = nullptr;
  QLineEdit* EditSourceHost = nullptr;
  TNumericEdit* EditSourcePort = nullptr;
  QPushButton* ButtonTestSource = nullptr;
  QLabel* StaticTextTestSource = nullptr;
  TGroupBox* GroupBoxReceiver = nullptr;
  QLineEdit* EditReceiverTitle = nullptr;
  QLineEdit* EditGqrxS9Dbfs = nullptr;
  // The Meter page (MeterPage.cpp).
  TGroupBox* GroupBoxNeedle = nullptr;
  QComboBox* ComboBoxBallistics = nullptr;
  QCheckBox* CheckBoxPeakHold = nullptr;
  TGroupBox* GroupBoxFace = nullptr;
  QCheckBox* CheckBoxReadout = nullptr;
  QCheckBox* CheckBoxDarkFace = nullptr;
  TNumericEdit* LabeledEditMeterSize = nullptr;
  QPushButton* ButtonHistory = nullptr;  // shows or closes the history window (with History set)
  TGroupBox* GroupBoxScale = nullptr;    // the CAT port's scale and the offset in dB
  QLineEdit* EditCatScale = nullptr;
  QLineEdit* EditCalibrationDb = nullptr;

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
  void CreateSourcePage();  // SourcePage.cpp
  void ShowSourcePage(const settings::MeterSettings& values);
  void StoreSourcePage(settings::MeterSettings& values) const;
  // The Source page's fields as a LevelSource text; empty when none is chosen.
  QString ChosenSource() const;
  void RunCatCheck();
  void RunNetworkCheck(const QString& source);
  void CreateMeterPage();
  QList<QWidget*> MeterPageTabOrder() const;
  void LoadMeterPage(const settings::MeterSettings& values);
  void StoreMeterPage(settings::MeterSettings& values);
  void SetTabOrder();
  void ChooseFont();
  void Place();
  void SetStatus(const QString& text, const QColor& colour);
  void CheckMeter(serial::LinkCheck& check);
  void ShowShortVersion();
  // Clamps the field's text to the range of the setting's row (an interval,
  // the size); the value it then holds.
  std::int32_t ClampField(TNumericEdit* field, std::int32_t settings::MeterSettings::*member);

  MeterAccess& FormSmeter;
  platform::TApplication& FApplication;
  QColor FButtonFace;
  // The frame size the dialog was placed with; a window manager adds its
  // frame only once the dialog is mapped, and the placement is then redone.
  QSize FPlacedFrame;
  bool FPlacementPending = false;
  bool FCheckRunning = false;
  int FDeferredResult = -1;
};
