// TFormSmeter: the meter window, a thin shell. Its handlers delegate to the
// objects it owns, one per concern: the level source (the polling link of
// serial/), the docking (tracking/) and the settings file (settings/);
// it keeps its own state record (MeterState.h) privately and lets the setup
// dialog reach it only through MeterAccess. The window's handlers are split
// by concern over UnitSmeter*.cpp: the window here, the settings file
// (Config), the link and the docking; the needle paints itself (needle/).
#pragma once

#include <QLabel>
#include <QTimer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/CommandBar.h"
#include "app/MeterState.h"
#include "needle/NeedleWidget.h"
#include "settings/SettingsFile.h"
#include "artwork/Artwork.h"
#include "controls/UnitKelButton.h"
#include "measure/Measure.h"
#include "platform/app/Application.h"
#include "platform/app/RaiseChannel.h"
#include "platform/app/SingleInstance.h"
#include "platform/app/Timer.h"
#include "platform/comm/Comm.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/OwnWindow.h"
#include "serial/PollingLink.h"
#include "setup/MeterAccess.h"
#include "sources/LevelSource.h"
#include "tracking/Docking.h"

class TFormSetup;
class TReplyLamp;

// Where the program finds its pieces of platform.
struct TPlatform {
  platform::TApplication& Application;
  platform::Comm& Comm;
  platform::Desktop& Desktop;
  // Where the single-instance lock is looked for: the user's own places,
  // whatever the environment says; a test gives scratch ones.
  platform::SingleInstance::Places Instance = platform::SingleInstance::ForUser();
};

class TFormSmeter : public QWidget, public MeterAccess {
  Q_OBJECT

 public:
  static constexpr int kWidth = 353;
  static constexpr int kHeight = 196;
  static inline const QString kInstanceName = QStringLiteral("NimbrelTarnwick");

  // Runs FormCreate; the settings file is the one in settingsFolder.
  TFormSmeter(const TPlatform& platform, const QString& settingsFolder, QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TFormSmeter() override;

  void SetSetupForm(TFormSetup* setup) { FormSetup = setup; }
  // The setup dialog made when the Setup button is first clicked.
  void SetSetupFormMaker(std::function<TFormSetup*()> make) { FMakeSetupForm = std::move(make); }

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
  // The face that ColorBackground and DarkFace choose, and the needle's
  // colour to match.
  void ApplyBackground();
  // Dragging by the face. Named after the off-white face, these three serve
  // the press, move and release of all four widgets over the face: the amber,
  // off-white and dark faces and the needle's paint box (eventFilter).
  void ImageSfondoBiancoMouseDown(Qt::MouseButton button, bool doubleClick, int x, int y);
  void ImageSfondoBiancoMouseMove(Qt::MouseButtons held, int x, int y);
  void ImageSfondoBiancoMouseUp();
  void KelButtonCloseClick();
  void KelButtonBackGroundClick();
  void KelButtonSetupClick();
  // At a second start: the window restored, shown and raised, unfocused,
  // unless it is locked to a receiver window that is minimized; the answer
  // for the second start says which.
  char ComeForward();
  // The error-box convention: lower the top-most windows, box, restore.
  void ShowError(const QString& text);

  int Top() const;
  int Left() const;
  void SetTop(int top);
  void SetLeft(int left);
  // Our window's place, and the move to another, by the compositor where it
  // places the window itself (UnitSmeterDocking.cpp), else by Qt.
  QPoint Position() const;
  void MoveTo(QPoint corner);

  // The needle shows a reply's level (the needle widget owns the rest).
  void SetNeedle(int level) { PaintBoxSmeter->SetLevel(level); }

  // ---- The settings file (UnitSmeterConfig.cpp) ----
  void ReadConfigFile();  // the initial read of FormCreate
  // The missing-file box: the design's words and a line with the folder and the template.
  QString NotFoundText() const;
  // The file's settings into use, at show.
  void LoadConfig();
  bool SaveConfig() override;
  // The one way settings come into use: at show, at OK in the setup dialog
  // and at an edit of the file. What changed applies as its row in the
  // settings table says: the face, the size, the needle's options, the lock
  // and the receiver's title at once; the source's settings at the next
  // Synch, and while the link runs it starts again on them at once.
  void ApplySettings(const settings::MeterSettings& values) override;
  // The file changed on disk, not by a save of ours: read again as at start.
  void ConfigFileChanged(const std::optional<QByteArray>& content);
  const QStringList& ConfigLines() const { return FSettingsFile.Lines(); }
  // The end at show for a file too short to hold the settings.
  void EndIncomplete();

  // ---- The link (UnitSmeterLink.cpp) ----
  platform::WindowId FindReceiverWindow(const QString& title);
  // The title of the receiver's window, from the ReceiverTitle setting.
  QString ReceiverTitle() const;
  // The presence test: the check is on and no window has the receiver's title.
  bool ReceiverMissing();
  void Timer_CATTimer();
  void KelButtonSynchClick();
  void KelButtonSynchOnClick();
  bool LinkActive() const { return FSource && FSource->Active(); }
  const QStringList& PortList() const { return FLink->PortList(); }

  // ---- Docking (UnitSmeterDocking.cpp) ----
  // Where the docking puts the meter now, at its size.
  tracking::Placement DockingPlace();
  void DockToReceiver();
  void ActivateReceiver();
  void Timer_LockTimer();
  void KelButtonLockClick();
  void KelButtonLockOnClick();
  // The lock switched on or off with its buttons and timer, without handing
  // the foreground back.
  void SwitchLock(bool on);
  void KelButtonScrollClick();
  void KelButtonScrollOnClick();
  bool Scrolled() const { return FState.FScrolled; }

  // ---- What the setup dialog may use (MeterAccess) ----
  const AboutTexts& About() const override { return FState.About; }
  const settings::MeterSettings& Settings() const override { return FState.Settings; }
  QRect MeterFrame() const override { return frameGeometry(); }
  QPoint OffsetFromReceiver() const override;
  std::unique_ptr<serial::LinkCheck> StartCheck(const QString& port) override;
  QString OpenFailedText(const QString& name) const override { return FLink->OpenFailedText(name); }
  bool HistoryAvailable() const override { return FMeasure && FMeasure->HistoryAvailable(); }
  void ToggleHistory() override;

  // ---- The consumers of readings (UnitSmeterMeasure.cpp) ----
  // The history, the level log and the publisher as the settings now ask.
  void ApplyMeasure();
  measure::Measure* Measurement() const { return FMeasure.get(); }
  // The key that opens and closes the history window while the meter has the focus.
  static constexpr Qt::Key kHistoryKey = Qt::Key_H;

  // ---- Controls, in creation order (later ones above earlier ones) ----
  QLabel* ImageSfondoAmbra = nullptr;
  QLabel* ImageSfondoBianco = nullptr;
  QLabel* ImageSfondoScuro = nullptr;  // the dark face, made when first shown
  needle::NeedleWidget* PaintBoxSmeter = nullptr;  // the needle, which paints itself
  TKelButton* KelButtonClose = nullptr;
  TKelButton* KelButtonBackGround = nullptr;
  TKelButton* KelButtonLock = nullptr;
  TKelButton* KelButtonScroll = nullptr;
  TKelButton* KelButtonSetup = nullptr;
  TKelButton* KelButtonSynch = nullptr;
  TKelButton* KelButtonLockOn = nullptr;
  TKelButton* KelButtonScrollOn = nullptr;
  TKelButton* KelButtonSynchOn = nullptr;
  TReplyLamp* ReplyLamp = nullptr;  // our own addition, on the strip beside Synch
  platform::TTimer Timer_Lock;
  platform::TTimer Timer_CAT;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate(const platform::SingleInstance::Places& instance);
  void CreateControls();
  TKelButton* MakeButton(int left, artwork::Glyph glyph, bool visible, void (TFormSmeter::*click)(),
                         const char* words, Qt::Key key);
  void ShowPortList();
  void WalkSlide(const tracking::Slide& slide);
  // The compositor's placing of our window, once the window is made; none
  // where Qt places it.
  platform::OwnWindow* CompositorPlaced() const;
  // Back from minimized (with the compositor's help where it hides the window).
  void RestoreMeter();
  // The command bar's buttons as CommandBar.h's rule has them now.
  void ShowCommandBar();
  // Makes the source the LevelSource setting names, aimed by the settings;
  // the reason when the setting does not read (then the last source stays).
  QString AimSource();
  QLabel* MakeFaceLabel(const QImage& face, bool visible);
  void SetFacePicture(QLabel* label, const QImage& face);
  struct ButtonPlace {
    TKelButton* Button;
    artwork::Glyph Face;
    int Left;
  };
  void PlaceButton(const ButtonPlace& place);
  // The meter's size (UnitSmeter.cpp): the window laid out anew when MeterSize changed.
  double MeterScale() const;
  std::int32_t FBoundedSizeSaid = 0;  // the MeterSize last said to be bounded
  void ApplyMeterSize();
  qreal PictureRatio() const;
  QImage Sized(QImage picture) const;
  QRect ScaledRect(const QRect& rect) const;
  std::int32_t ScaledLength(std::int32_t length) const;
  // The needle's options as the settings and the face have them.
  void ShowNeedleOptions();

  platform::TApplication& FApplication;
  platform::Comm& FComm;
  TFormSetup* FormSetup = nullptr;
  std::function<TFormSetup*()> FMakeSetupForm;
  MeterState FState;
  settings::SettingsFile FSettingsFile;
  tracking::Docking FDocking;
  std::unique_ptr<serial::PollingLink> FLink;  // the CAT port: its port list, its check, its source's line
  std::unique_ptr<sources::LevelSource> FSource;  // as made at the last Synch; none before
  std::unique_ptr<measure::Measure> FMeasure;  // the readings' consumers; none once closed
  std::unique_ptr<platform::RaiseChannel> FRaiseChannel;  // while we hold the single-instance lock
  bool FShownOnce = false;
  bool FClosed = false;
  int FExitCode = 0;  // the program's exit status once Close ends it
  std::vector<ButtonPlace> FButtonPlaces;
  std::vector<std::pair<int, TKelButton*>> FButtonKeys;  // each button's key
  // Rests the needle once no level came for a while: a silent source's last
  // level is no reading.
  QTimer FLevelAge;
  platform::Desktop& FDesktop;

};
