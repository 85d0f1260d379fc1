// The meter window: its creation, show, close and destruction, its layout of
// faces, needle area and command buttons, the background switch, dragging by
// the face, and the Close, minimize and Setup buttons.
#include "app/UnitSmeter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/MeterAccessible.h"
#include "app/ReplyLamp.h"
#include "artwork/Prebuilt.h"
#include "platform/app/RatioBound.h"
#include "platform/app/SingleInstance.h"
#include "setup/UnitSetup.h"

namespace {
constexpr int kButtonTop = 175;
// On the strip, right of the Synch button, centred on the buttons' row.
constexpr int kReplyLampLeft = 52;
constexpr int kReplyLampTop = 180;
constexpr int kPaintBoxHeight = 162;

// A running meter's answers to a second start, and what the second start says.
constexpr char kBroughtForward = 'F';
constexpr char kWithReceiver = 'M';  // locked to a receiver window that is minimized
const char* SecondStartWords(bool listening, char answer) {
  if (!listening) return "nimbrel: a meter already runs\n";
  if (answer == kWithReceiver)
    return "nimbrel: a meter already runs: it stays minimized with the receiver window it is locked to; "
           "restore that window and the meter comes back with it\n";
  return "nimbrel: a meter already runs: it was brought forward\n";
}
}  // namespace

TFormSmeter::TFormSmeter(const TPlatform& platform, const QString& settingsFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FApplication(platform.Application),
      FComm(platform.Comm),
      FSettingsFile(settingsFolder),
      FDocking(platform.Desktop, tracking::MeterShape{kWidth, kHeight, kButtonTop, artwork::kButtonHeight}),
      FDesktop(platform.Desktop) {
  FApplication.RegisterForm(this);
  CreateControls();
  FormCreate(platform.Instance);
}

TFormSmeter::~TFormSmeter() {
  // FormDestroy: the settings lines, then the link. The port handle is not
  // touched here.
  FSettingsFile.Clear();
  FSource.reset();
  FLink.reset();
}

void TFormSmeter::CreateControls() {
  app::InstallMeterAccessible();
  setWindowTitle(QStringLiteral("FormSmeter"));
  // The title is the window's name among the program's own; a screen reader
  // says what the window is.
  setAccessibleName(QStringLiteral("Nimbrel S-meter"));
  setAccessibleDescription(
      QStringLiteral("Analog S-meter showing the receiver's signal level, read over its CI-V CAT port"));
  setWindowIcon(artwork::AppIcon());
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette face = palette();
  face.setColor(QPalette::Window, palette().color(QPalette::Button));
  setPalette(face);

  ImageSfondoAmbra = MakeFaceLabel(artwork::ShownMeterFace(true, PictureRatio()), false);
  ImageSfondoBianco = MakeFaceLabel(artwork::ShownMeterFace(false, PictureRatio()), true);

  PaintBoxSmeter = new needle::NeedleWidget(this);
  PaintBoxSmeter->setGeometry(ScaledRect(QRect(0, 0, kWidth, kPaintBoxHeight)));
  PaintBoxSmeter->installEventFilter(this);

  using artwork::Glyph;
  // The tooltips name what a click does. They show also while the receiver's
  // window is the active one, which it is nearly always.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  // Each button has a key as well, pressed while the meter has the focus,
  // named in its tooltip and its description; never Escape.
  KelButtonClose = MakeButton(329, Glyph::Close, true, &TFormSmeter::KelButtonCloseClick, "Close", Qt::Key_C);
  KelButtonBackGround =
      MakeButton(305, Glyph::Minimize, true, &TFormSmeter::KelButtonBackGroundClick, "Minimize", Qt::Key_M);
  KelButtonLock = MakeButton(281, Glyph::Lock, true, &TFormSmeter::KelButtonLockClick, "Lock to receiver", Qt::Key_K);
  KelButtonScroll = MakeButton(257, Glyph::Scroll, true, &TFormSmeter::KelButtonScrollClick, "Slide up", Qt::Key_Up);
  KelButtonSetup = MakeButton(1, Glyph::Setup, true, &TFormSmeter::KelButtonSetupClick, "Setup", Qt::Key_S);
  KelButtonSynch = MakeButton(25, Glyph::Synch, true, &TFormSmeter::KelButtonSynchClick, "Start link", Qt::Key_L);
  KelButtonLockOn =
      MakeButton(281, Glyph::LockOn, false, &TFormSmeter::KelButtonLockOnClick, "Unlock from receiver", Qt::Key_K);
  KelButtonScrollOn =
      MakeButton(257, Glyph::ScrollOn, false, &TFormSmeter::KelButtonScrollOnClick, "Slide back down", Qt::Key_Down);
  KelButtonSynchOn = MakeButton(25, Glyph::SynchOn, false, &TFormSmeter::KelButtonSynchOnClick, "Stop link", Qt::Key_L);
  ReplyLamp = new TReplyLamp(this);
  ReplyLamp->move(kReplyLampLeft, kReplyLampTop);
  ReplyLamp->setAccessibleName(QStringLiteral("Reply lamp: lit while the receiver answers"));
  // The readout and what a screen reader hears show whether the lamp vouches for the reading.
  ReplyLamp->OnLitChanged = [this] { PaintBoxSmeter->SetVouched(ReplyLamp->Lit()); };
  FLevelAge.setSingleShot(true);
  connect(&FLevelAge, &QTimer::timeout, this, [this] { SetNeedle(0); });

  Timer_Lock.OnTimer = [this] { Timer_LockTimer(); };
  Timer_CAT.OnTimer = [this] { Timer_CATTimer(); };
}

QLabel* TFormSmeter::MakeFaceLabel(const QImage& face, bool visible) {
  auto* label = new QLabel(this);
  SetFacePicture(label, face);
  label->setVisible(visible);
  label->installEventFilter(this);
  return label;
}

void TFormSmeter::SetFacePicture(QLabel* label, const QImage& face) {
  label->setPixmap(QPixmap::fromImage(Sized(face)));
  label->setGeometry(ScaledRect(QRect(0, 0, artwork::kFaceWidth, artwork::kFaceHeight)));
}

TKelButton* TFormSmeter::MakeButton(int left, artwork::Glyph glyph, bool visible, void (TFormSmeter::*click)(),
                                    const char* words, Qt::Key key) {
  auto* button = new TKelButton(this);
  const QString name = QString::fromLatin1(words);
  const QString keyName = QKeySequence(key).toString(QKeySequence::NativeText);
  button->setAccessibleName(name);
  button->setToolTip(QStringLiteral("%1 (key %2)").arg(name, keyName));
  button->setAccessibleDescription(QStringLiteral("Key %1 while the meter has the focus").arg(keyName));
  FButtonKeys.push_back({key, button});
  button->SetTransparentColor(QColor(255, 255, 255));
  QFont fontUp(QStringLiteral("Tahoma"));
  fontUp.setPixelSize(11);
  button->SetFontUp(fontUp);
  PlaceButton({button, glyph, left});
  FButtonPlaces.push_back({button, glyph, left});
  button->SetVisible(visible);
  button->OnClick = [this, click] { (this->*click)(); };
  return button;
}

// Its faces fix its size, and with it the area a click hits.
void TFormSmeter::PlaceButton(const ButtonPlace& place) {
  TKelButton* button = place.Button;
  const qreal ratio = PictureRatio();
  button->SetBitmapUp(Sized(artwork::ShownButtonFace(place.Face, artwork::FaceKind::Up, ratio)));
  button->SetBitmapDown(Sized(artwork::ShownButtonFace(place.Face, artwork::FaceKind::Down, ratio)));
  if (artwork::HasDisabledFace(place.Face))
    button->SetBitmapDisabled(Sized(artwork::ShownButtonFace(place.Face, artwork::FaceKind::Disabled, ratio)));
  button->setGeometry(ScaledRect(QRect(place.Left, kButtonTop, artwork::kButtonWidth, artwork::kButtonHeight)));
}

// ---- The meter's size ----
// One factor, MeterSize / 100, on top of the desktop's own scale: every
// picture is drawn at the product of the two (the prebuilt ones serve the
// ratios they were built for), and every place and length of the window's
// layout, the docking offsets and the slide are multiplied by it.

qreal TFormSmeter::PictureRatio() const { return devicePixelRatioF() * FState.FScale; }

QImage TFormSmeter::Sized(QImage picture) const {
  // Drawn at the product, shown at the desktop's ratio: a picture of the meter's size.
  picture.setDevicePixelRatio(devicePixelRatioF());
  return picture;
}

QRect TFormSmeter::ScaledRect(const QRect& rect) const {
  const double s = FState.FScale;
  if (s == 1.0) return rect;
  return QRectF(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s).toAlignedRect();
}

std::int32_t TFormSmeter::ScaledLength(std::int32_t length) const {
  if (FState.FScale == 1.0) return length;
  // An offset from the file may be any 32-bit number; the product stays in range.
  const double scaled = std::round(length * FState.FScale);
  return static_cast<std::int32_t>(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

// The size the setting asks for, within the bounds of the drawing ratio and
// of the screen; the setting itself stays as written.
double TFormSmeter::MeterScale() const {
  const double wanted = FState.Settings.FMeterSize / 100.0;
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const QSize room = shown ? shown->availableGeometry().size() : QSize();
  return platform::BoundedMeterScale(wanted, devicePixelRatioF(), kWidth, kHeight, room.width(), room.height());
}

void TFormSmeter::ApplyMeterSize() {
  const double scale = MeterScale();
  // Said once for each setting that is bounded.
  const bool bounded = scale * 100 < FState.Settings.FMeterSize;
  if (bounded && std::exchange(FBoundedSizeSaid, FState.Settings.FMeterSize) != FState.Settings.FMeterSize)
    std::fprintf(stderr,
                 "nimbrel: MeterSize=%d would make the meter bigger than the screen or draw it at more than %g "
                 "device pixels a pixel; it is drawn at %d %%\n",
                 FState.Settings.FMeterSize, platform::kMostDrawingRatio, static_cast<int>(scale * 100));
  if (scale == FState.FScale) return;
  FState.FScale = scale;
  setFixedSize(ScaledRect(QRect(0, 0, kWidth, kHeight)).size());
  SetFacePicture(ImageSfondoAmbra, artwork::ShownMeterFace(true, PictureRatio()));
  SetFacePicture(ImageSfondoBianco, artwork::ShownMeterFace(false, PictureRatio()));
  if (ImageSfondoScuro) SetFacePicture(ImageSfondoScuro, artwork::DarkMeterFace(PictureRatio()));
  PaintBoxSmeter->setGeometry(ScaledRect(QRect(0, 0, kWidth, kPaintBoxHeight)));
  for (const ButtonPlace& place : FButtonPlaces) PlaceButton(place);
  const QRect lamp = ScaledRect(QRect(kReplyLampLeft, kReplyLampTop, TReplyLamp::kSize, TReplyLamp::kSize));
  ReplyLamp->setFixedSize(lamp.size());
  ReplyLamp->move(lamp.topLeft());
  update();
}

void TFormSmeter::FormCreate(const platform::SingleInstance::Places& places) {
  using Instance = platform::SingleInstance;
  QString why;
  const Instance::Result instance = Instance::Take(kInstanceName, places, &why);
  // Beside the first lock; none when the lock has no folder (then the program ends).
  const QStringList folders = Instance::Folders(places);
  const auto raisePath = [](const QString& folder) { return folder + u'/' + kInstanceName + QStringLiteral(".raise"); };
  if (instance == Instance::Result::AlreadyRunning) {
    // Never a silent end: the user asked for a meter and gets the one there,
    // which listens beside the first lock it took.
    char answer = 0;
    const bool listening = std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
      return platform::RaiseChannel::Ask(raisePath(folder), &answer);
    });
    std::fputs(SecondStartWords(listening, answer), stderr);
    FApplication.Terminate();
  }
  if (instance == Instance::Result::First)
    FRaiseChannel = std::make_unique<platform::RaiseChannel>(raisePath(folders.value(0)), [this] { return ComeForward(); });
  // Never a second meter for want of a lock: it ends as a second instance does, saying why.
  if (instance == Instance::Result::Untrusted) {
    std::fprintf(stderr, "nimbrel: %s\n", qPrintable(why));
    FApplication.Terminate(1);
  }
  FLink = std::make_unique<serial::PollingLink>(FComm, [this] { return ReceiverMissing(); });
  FMeasure = std::make_unique<measure::Measure>(
      [this](const QString& text) { ShowError(text); },
      [](const QString& line) { std::fprintf(stderr, "nimbrel: %s\n", qPrintable(line)); });
  FMeasure->OnPlaceChanged = [this](const QString& place) { FState.Settings.FHistoryPlace = place; };

  AboutTexts& about = FState.About;
  about.FVersion = QStringLiteral("Version: 1.00.03");
  about.FAcronym = QStringLiteral("Nimbrel");
  about.FName = QStringLiteral("Halvorix");
  about.FFirstVersion = QStringLiteral("First Version: 14/02/2010");
  about.FLastVersion = QStringLiteral("Last Version: 23/02/2010");
  about.FCodeCredit = QStringLiteral("Code by the Nimbrel team");
  about.FGraphicsCredit = QStringLiteral("Graphics by the Nimbrel team");
  about.FDisclaimer = QStringLiteral(
      "Software Disclaimer:\r\nThe authors assume no responsibilities whatsoever for the use of this software by "
      "other parties, and make no guarantees, expressed or implied, about its quality, reliability, or any other "
      "characteristics.");

  // The file is read now and parsed at show; until then the defaults hold.
  ReadConfigFile();
}

// A second start asked for the meter: back from minimized or hidden and above
// the other windows, without the keyboard focus, which stays where it is
// (with the receiver, as after every button of the meter). Locked to a
// receiver window that is minimized, it stays down with it: the next lock
// tick would take it down again.
char TFormSmeter::ComeForward() {
  if (!ShownOnce() || FClosed) return kBroughtForward;  // on its way up, or down: nothing to bring
  if (Timer_Lock.Enabled() && DockingPlace().kind == tracking::Placement::Minimized) return kWithReceiver;
  RestoreMeter();
  platform::ShowWithoutActivating(this);
  raise();
  return kBroughtForward;
}

void TFormSmeter::FormShow() {
  if (!FSettingsFile.Complete()) EndIncomplete();  // the steps below still run
  LoadConfig();  // the size among them, before the docking, whose offsets grow with it
  DockToReceiver();
  ApplyBackground();
  ShowPortList();

  const bool locked = FState.Settings.FLockOn == settings::kLocked;
  if (locked) {
    Timer_Lock.SetInterval(FState.Settings.FLockInterval);
    Timer_Lock.SetEnabled(true);
  } else {
    Timer_Lock.SetEnabled(false);
  }
  FState.FScrolled = false;
  ShowCommandBar();
}

void TFormSmeter::ShowCommandBar() {
  const TCommandBar bar =
      CommandBarFor(LinkActive(), FState.Settings.FLockOn == settings::kLocked, FState.FScrolled);
  const std::pair<TKelButton*, TButtonState> buttons[] = {
      {KelButtonSynch, bar.synch},         {KelButtonSynchOn, bar.synchOn}, {KelButtonSetup, bar.setup},
      {KelButtonBackGround, bar.background}, {KelButtonLock, bar.lock},       {KelButtonLockOn, bar.lockOn},
      {KelButtonScroll, bar.scroll},       {KelButtonScrollOn, bar.scrollOn}};
  for (const auto& [button, state] : buttons) {
    button->SetVisible(state.visible);
    button->SetEnabled(state.enabled);
  }
}

// The setup dialog's port selector: the machine's ports, then the configured
// one when they lack it (letter case aside), the configured one chosen.
void TFormSmeter::ShowPortList() {
  if (!FormSetup) return;
  const QString& configured = FState.Settings.FComPort;
  QStringList ports = FLink->PortList();
  if (!ports.contains(configured, Qt::CaseInsensitive)) ports << configured;
  FormSetup->SetPortList(ports, configured);
}

void TFormSmeter::ShowMainForm() {
  FormShow();
  if (FClosed) return;
  const bool first = !FShownOnce;
  if (first) {
    FShownOnce = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QRect desktop = screen->virtualGeometry();
    SetLeft(std::max((area.width() - width()) / 2, desktop.left()));
    SetTop(std::max((area.height() - height()) / 2, desktop.top()));
  }
  platform::ShowWithoutActivating(this);
  if (platform::OwnWindow* own = first ? CompositorPlaced() : nullptr) own->FirstShown(internalWinId());
  if (ReplyLamp) ReplyLamp->SetTrouble(FDesktop.Trouble());
}

void TFormSmeter::FormClose() {
  // First, so that a poll tick that runs under a box of the save finds no port.
  if (LinkActive()) FSource->Stop();
  // The log's last rows written, the history window closed, the publisher let go.
  FMeasure.reset();
  SaveConfig();
}

void TFormSmeter::Close() {
  if (FClosed) return;  // the close runs once, however many ask for it
  FClosed = true;
  FormClose();
  hide();
  FApplication.Terminate(FExitCode);
}

void TFormSmeter::closeEvent(QCloseEvent* event) {
  // The close command of the task-bar button or the window manager.
  event->accept();
  Close();
}

void TFormSmeter::ApplyBackground() {
  const bool orange = FState.Settings.FOrangeBackground;
  const bool dark = FState.Settings.FDarkFace;
  if (dark && !ImageSfondoScuro) {
    // Drawn when first asked for, above the other two and below the needle.
    ImageSfondoScuro = MakeFaceLabel(artwork::DarkMeterFace(PictureRatio()), false);
    ImageSfondoScuro->stackUnder(PaintBoxSmeter);
  }
  // The dark face stands in for the one ColorBackground chooses, which keeps its meaning.
  ImageSfondoAmbra->setVisible(!dark && orange);
  ImageSfondoBianco->setVisible(!dark && !orange);
  if (ImageSfondoScuro) ImageSfondoScuro->setVisible(dark);
  ShowNeedleOptions();
}

void TFormSmeter::ShowNeedleOptions() {
  const settings::MeterSettings& values = FState.Settings;
  const bool orange = values.FOrangeBackground;
  const bool dark = values.FDarkFace;
  needle::NeedleOptions options;
  options.Kind = static_cast<needle::Ballistics>(values.FBallistics);
  options.PeakHold = values.FPeakHold;
  options.PeakHoldMs = values.FPeakHoldMs;
  options.PeakFallDbPerS = values.FPeakFallDbPerS;
  options.Readout = values.FReadout;
  options.Outer = dark ? QColor(196, 192, 180) : orange ? QColor(116, 84, 35) : QColor(128, 128, 128);
  options.Face = dark ? artwork::DarkFaceColours() : artwork::FaceColoursOf(orange);
  options.Scale = FState.FScale;
  PaintBoxSmeter->SetOptions(options);
}

void TFormSmeter::ImageSfondoBiancoMouseDown(Qt::MouseButton button, bool doubleClick, int x, int y) {
  if (button == Qt::LeftButton && doubleClick && FState.Settings.FPeakHold) PaintBoxSmeter->ResetPeak();
  if (button != Qt::LeftButton || doubleClick) return;
  FState.FDragX = x;
  FState.FDragY = y;
}

void TFormSmeter::ImageSfondoBiancoMouseMove(Qt::MouseButtons held, int x, int y) {
  const MeterState& state = FState;
  if (!(held & Qt::LeftButton) || state.FDragX <= -1 || state.FDragY <= -1) return;
  if (state.Settings.FLockOn != settings::kLockFree) return;
  SetLeft(Left() + x - state.FDragX);
  SetTop(Top() + y - state.FDragY);
}

void TFormSmeter::ImageSfondoBiancoMouseUp() {
  FState.FDragX = -1;
  FState.FDragY = -1;
}

bool TFormSmeter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ImageSfondoAmbra && watched != ImageSfondoBianco && watched != PaintBoxSmeter &&
      (!ImageSfondoScuro || watched != ImageSfondoScuro))
    return QWidget::eventFilter(watched, event);
  const auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return QWidget::eventFilter(watched, event);
  // The three controls lie at the window's origin, so a point relative to any
  // of them is relative to the window. It is taken from the screen position:
  // the window may have moved since the X server placed the event.
  const QPoint global = mouse->globalPosition().toPoint();
  const int x = global.x() - Left();
  const int y = global.y() - Top();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      ImageSfondoBiancoMouseDown(mouse->button(), false, x, y);
      return true;
    case QEvent::MouseButtonDblClick:
      ImageSfondoBiancoMouseDown(mouse->button(), true, x, y);
      return true;
    case QEvent::MouseMove:
      ImageSfondoBiancoMouseMove(mouse->buttons(), x, y);
      return true;
    case QEvent::MouseButtonRelease:
      ImageSfondoBiancoMouseUp();
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TFormSmeter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == kHistoryKey && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
      HistoryAvailable()) {
    ToggleHistory();
    return;
  }
  // A button's key does what its click does, for the twin that is shown.
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
    for (const auto& [key, button] : FButtonKeys)
      if (event->key() == key && button->Visible()) {
        button->Click();
        return;
      }
  const QString text = event->text();
  if (text.size() == 1) {
    for (TKelButton* button : {KelButtonClose, KelButtonBackGround, KelButtonLock, KelButtonScroll, KelButtonSetup,
                               KelButtonSynch, KelButtonLockOn, KelButtonScrollOn, KelButtonSynchOn})
      if (button->DialogChar(text.at(0))) return;
  }
  QWidget::keyPressEvent(event);
}

void TFormSmeter::KelButtonCloseClick() { Close(); }

void TFormSmeter::KelButtonBackGroundClick() {
  // A compositor without minimize (sway) hides the window its own way.
  if (platform::OwnWindow* own = CompositorPlaced(); own && own->Hide(internalWinId())) return;
  FApplication.Minimize();
}

void TFormSmeter::KelButtonSetupClick() {
  FApplication.NormalizeAllTopMosts();
  platform::SetStayOnTop(this, false);
  // Made at its first showing: its widgets and pictures load the fonts,
  // which the meter starts without.
  if (!FormSetup && FMakeSetupForm) FormSetup = FMakeSetupForm();
  // Made afresh each time: a bridge or a stand-in started after the meter is
  // offered without a restart.
  FLink->RefreshPortList();
  ShowPortList();
  if (FormSetup) FormSetup->ShowModal();
  platform::SetStayOnTop(this, true);
  FApplication.RestoreTopMosts();
  // OK and Cancel alike, as after Synch and Lock: the receiver gets the
  // keyboard back rather than the meter the dialog came from.
  if (FState.Settings.FLockOn == settings::kLocked) ActivateReceiver();
}

void TFormSmeter::ShowError(const QString& text) {
  FApplication.NormalizeTopMosts();
  FApplication.ErrorBox(text);
  FApplication.RestoreTopMosts();
}

int TFormSmeter::Top() const { return Position().y(); }
int TFormSmeter::Left() const { return Position().x(); }

void TFormSmeter::SetTop(int top) {
  if (top != Top()) MoveTo({Left(), top});
}

void TFormSmeter::SetLeft(int left) {
  if (left != Left()) MoveTo({left, Top()});
}

QPoint TFormSmeter::OffsetFromReceiver() const {
  // In the offsets' own unit, the meter at 100 %.
  const tracking::Position corner = FDocking.ReceiverCorner();
  const double s = FState.FScale;
  return {int(std::lround((Left() - corner.left) / s)), int(std::lround((Top() - corner.top) / s))};
}
