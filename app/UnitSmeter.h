// TFormSmeter: the meter window and the owner of all of the program's state.
// The class is defined across several files, one per concern: this folder
// holds the window itself, the needle and the settings file; serial/Link.cpp
// the CI-V polling link; tracking/Docking.cpp the docking to the receiver
// window; setup/LinkCheck.cpp the mode query of the link check.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/artwork/Artwork.h"
#include "controls/UnitKelButton.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/comm/Comm.h"
#include "platform/desktop/Desktop.h"
#include "serial/PortaSeriale.h"

class TFormSetup;

// The paint box: a transparent area over the face whose paint is the needle.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Where the program finds its pieces of platform.
struct TPlatform {
  platform::TApplication& Application;
  platform::Comm& Comm;
  platform::Desktop& Desktop;
};

class TFormSmeter : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 353;
  static constexpr int kHeight = 196;
  static constexpr int kHomeLeft = 194;
  static constexpr int kHomeTop = 108;
  static inline const QString kReceiverTitle = QStringLiteral("Perseus");
  static inline const QString kInstanceName = QStringLiteral("NimbrelTarnwick");
  static inline const QString kConfigFile = QStringLiteral("ConfigSmeter.txt");
  static inline const QString kBackupFile = QStringLiteral("ConfigSmeter.bak");

  // Runs FormCreate.
  explicit TFormSmeter(const TPlatform& platform, QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TFormSmeter() override;

  void SetSetupForm(TFormSetup* setup) { FormSetup = setup; }

  // ---- The window (UnitSmeter.cpp) ----
  void FormShow();
  // The application's show of the main window: FormShow, then on the first
  // show the placement at the centre of the primary screen, then the window.
  void ShowMainForm();
  // Whether the window has had its first show (until then FormShow runs
  // while the window is still hidden, and docking must not show it early).
  bool ShownOnce() const { return FShownOnce; }
  void FormClose();
  // Closes the window: FormClose, then the end of the program is requested.
  void Close();
  void ApplyBackground();
  void ImageSfondoBiancoMouseDown(Qt::MouseButton button, bool doubleClick, int x, int y);
  void ImageSfondoBiancoMouseMove(Qt::MouseButtons held, int x, int y);
  void ImageSfondoBiancoMouseUp();
  void KelButtonCloseClick();
  void KelButtonBackGroundClick();
  void KelButtonSetupClick();
  // The error-box convention: lower the top-most windows, box, restore.
  void ShowError(const QString& text);

  int Top() const;
  int Left() const;
  void SetTop(int top);
  void SetLeft(int left);

  // ---- The needle (Needle.cpp) ----
  void SetNeedle(int level);
  void PaintBoxSmeterPaint(QPainter& canvas);
  int NeedlePaints() const { return FNeedlePaints; }

  // ---- The settings file (ConfigFile.cpp) ----
  void ReadConfigFile();  // the initial read of FormCreate
  void LoadConfig();
  // SaveConfig's first half: the state record into FConfig, no file touched.
  void StoreConfigValues();
  bool SaveConfig();

  // ---- The CI-V link (serial/Link.cpp) ----
  platform::WindowId FindReceiverWindow(const QString& title);
  bool ReceiverMissing();
  void SendMeterQuery();
  void Timer_CATTimer();
  void ReadReply(platform::PortHandle handle, QByteArray& buffer);
  void HandleReplyByte(platform::PortHandle handle, std::uint8_t byte, QByteArray& buffer);
  static int DecodeMeterLevel(const QByteArray& frame);
  void KelButtonSynchClick();
  void KelButtonSynchOnClick();

  // ---- Docking (tracking/Docking.cpp) ----
  void DockToReceiver();
  void ActivateReceiver();
  void Timer_LockTimer();
  void KelButtonLockClick();
  void KelButtonLockOnClick();
  void KelButtonScrollClick();
  void KelButtonScrollOnClick();

  // ---- Link check (setup/LinkCheck.cpp) ----
  void SendModeQuery(platform::PortHandle handle, const QString& toCat, const QString& fromCat);

  // ---- Controls, in creation order (later ones above earlier ones) ----
  QLabel* ImageSfondoAmbra = nullptr;
  QLabel* ImageSfondoBianco = nullptr;
  TPaintBox* PaintBoxSmeter = nullptr;
  TKelButton* KelButtonClose = nullptr;
  TKelButton* KelButtonBackGround = nullptr;
  TKelButton* KelButtonLock = nullptr;
  TKelButton* KelButtonScroll = nullptr;
  TKelButton* KelButtonSetup = nullptr;
  TKelButton* KelButtonSynch = nullptr;
  TKelButton* KelButtonLockOn = nullptr;
  TKelButton* KelButtonScrollOn = nullptr;
  TKelButton* KelButtonSynchOn = nullptr;
  platform::TTimer Timer_Lock;
  platform::TTimer Timer_CAT;

  // ---- The state record. The setup dialog and the link check read and
  // write it directly, as the original design has it. ----
  std::int32_t FDragX = -1;
  std::int32_t FDragY = -1;
  QString FVersion;
  QString FName;
  QString FFirstVersion;
  QString FLastVersion;
  QString FCodeCredit;
  QString FGraphicsCredit;
  QString FAcronym;
  QString FDisclaimer;
  QString FComPort;
  QString FToCat;
  QString FFromCat;
  QByteArray FReplyBuffer;  // one byte per received character
  QStringList FConfig;
  std::unique_ptr<TPortaSeriale> FPort;
  bool FOrangeBackground = false;
  bool FCheckPerseus = false;
  bool FScrolled = false;
  bool FLinkActive = false;
  std::int32_t FOffsetTop = 365;
  std::int32_t FOffsetLeft = 595;
  std::int32_t FCatInterval = 20;
  std::int32_t FLockInterval = 100;
  std::int32_t FLockOn = 0;
  std::int32_t FReceiverTop = 20;
  std::int32_t FReceiverLeft = 20;
  std::int32_t FScrollOffset = -126;
  std::int32_t FPollPhase = 0;
  std::int32_t FUnanswered = 0;
  std::int32_t FCatIntervalMin = 5;
  std::int32_t FCatIntervalMax = 500;
  std::int32_t FLockIntervalMin = 25;
  std::int32_t FLockIntervalMax = 500;
  std::int32_t FMaxUnanswered = 600;
  std::int32_t FNeedleRed = 128;
  std::int32_t FNeedleGreen = 128;
  std::int32_t FNeedleBlue = 128;
  platform::PortHandle FPortHandle = platform::kNoPortYet;
  double FNeedleAngle = 0.6911503837897545;

  TFormSetup* FormSetup = nullptr;
  platform::TApplication& Application;
  platform::Comm& Comm;
  platform::Desktop& Desktop;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  void CreateControls();
  TKelButton* MakeButton(int left, artwork::Glyph glyph, bool visible, void (TFormSmeter::*click)());

  bool FShownOnce = false;
  bool FClosed = false;
  int FNeedlePaints = 0;
};
