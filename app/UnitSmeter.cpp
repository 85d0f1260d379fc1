// The meter window: its creation, show, close and destruction, its layout of
// faces, needle area and command buttons, the background switch, dragging by
// the face, and the Close, minimize and Setup buttons.
#include "app/UnitSmeter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QComboBox>

#include "app/NeedleMath.h"
#include "platform/app/SingleInstance.h"
#include "setup/UnitSetup.h"

namespace {
constexpr int kButtonTop = 175;
constexpr int kPaintBoxHeight = 162;
}  // namespace

TFormSmeter::TFormSmeter(const TPlatform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Application(platform.Application),
      Comm(platform.Comm),
      Desktop(platform.Desktop) {
  Application.RegisterForm(this);
  CreateControls();
  FormCreate();
}

TFormSmeter::~TFormSmeter() {
  // FormDestroy: the settings lines, then the port object. The port handle is
  // not touched here.
  FConfig.clear();
  FPort.reset();
}

void TFormSmeter::CreateControls() {
  setWindowTitle(QStringLiteral("FormSmeter"));
  setWindowIcon(artwork::AppIcon());
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette face = palette();
  face.setColor(QPalette::Window, palette().color(QPalette::Button));
  setPalette(face);

  const auto image = [this](bool amber, bool visible) {
    auto* label = new QLabel(this);
    label->setPixmap(QPixmap::fromImage(artwork::MeterFace(amber)));
    label->setGeometry(0, 0, artwork::kFaceWidth, artwork::kFaceHeight);
    label->setVisible(visible);
    label->installEventFilter(this);
    return label;
  };
  ImageSfondoAmbra = image(true, false);
  ImageSfondoBianco = image(false, true);

  PaintBoxSmeter = new TPaintBox(this);
  PaintBoxSmeter->setGeometry(0, 0, kWidth, kPaintBoxHeight);
  PaintBoxSmeter->installEventFilter(this);
  PaintBoxSmeter->OnPaint = [this](QPainter& canvas) { PaintBoxSmeterPaint(canvas); };

  using artwork::Glyph;
  KelButtonClose = MakeButton(329, Glyph::Close, true, &TFormSmeter::KelButtonCloseClick);
  KelButtonBackGround = MakeButton(305, Glyph::Minimize, true, &TFormSmeter::KelButtonBackGroundClick);
  KelButtonLock = MakeButton(281, Glyph::Lock, true, &TFormSmeter::KelButtonLockClick);
  KelButtonScroll = MakeButton(257, Glyph::Scroll, true, &TFormSmeter::KelButtonScrollClick);
  KelButtonSetup = MakeButton(1, Glyph::Setup, true, &TFormSmeter::KelButtonSetupClick);
  KelButtonSynch = MakeButton(25, Glyph::Synch, true, &TFormSmeter::KelButtonSynchClick);
  KelButtonLockOn = MakeButton(281, Glyph::LockOn, false, &TFormSmeter::KelButtonLockOnClick);
  KelButtonScrollOn = MakeButton(257, Glyph::ScrollOn, false, &TFormSmeter::KelButtonScrollOnClick);
  KelButtonSynchOn = MakeButton(25, Glyph::SynchOn, false, &TFormSmeter::KelButtonSynchOnClick);

  Timer_Lock.OnTimer = [this] { Timer_LockTimer(); };
  Timer_CAT.OnTimer = [this] { Timer_CATTimer(); };
}

TKelButton* TFormSmeter::MakeButton(int left, artwork::Glyph glyph, bool visible, void (TFormSmeter::*click)()) {
  auto* button = new TKelButton(this);
  button->SetTransparentColor(QColor(255, 255, 255));
  button->SetBitmapUp(artwork::ButtonFace(glyph, artwork::FaceKind::Up));
  button->SetBitmapDown(artwork::ButtonFace(glyph, artwork::FaceKind::Down));
  if (artwork::HasDisabledFace(glyph))
    button->SetBitmapDisabled(artwork::ButtonFace(glyph, artwork::FaceKind::Disabled));
  QFont fontUp(QStringLiteral("Tahoma"));
  fontUp.setPixelSize(11);
  button->SetFontUp(fontUp);
  button->setGeometry(left, kButtonTop, artwork::kButtonWidth, artwork::kButtonHeight);
  button->SetVisible(visible);
  button->OnClick = [this, click] { (this->*click)(); };
  return button;
}

void TFormSmeter::FormCreate() {
  if (platform::SingleInstance::AlreadyRunning(kInstanceName)) Application.Terminate();
  FPort = std::make_unique<TPortaSeriale>(Comm);
  FDragX = -1;
  FDragY = -1;

  FVersion = QStringLiteral("Version: 1.00.03");
  FAcronym = QStringLiteral("Nimbrel");
  FName = QStringLiteral("Halvorix");
  FFirstVersion = QStringLiteral("First Version: 14/02/2010");
  FLastVersion = QStringLiteral("Last Version: 23/02/2010");
  FCodeCredit = QStringLiteral("Code by the Nimbrel team");
  FGraphicsCredit = QStringLiteral("Graphics by the Nimbrel team");
  FDisclaimer = QStringLiteral(
      "Software Disclaimer:\r\nThe authors assume no responsibilities whatsoever for the use of this software by "
      "other parties, and make no guarantees, expressed or implied, about its quality, reliability, or any other "
      "characteristics.");

  ReadConfigFile();

  FOrangeBackground = false;
  FOffsetTop = 365;
  FOffsetLeft = 595;
  FCatInterval = 20;
  FLockInterval = 100;
  FCheckPerseus = false;
  FComPort = QStringLiteral("COM11");
  FToCat = QStringLiteral("$E0");
  FFromCat = QStringLiteral("$E1");
  FReceiverTop = 20;
  FReceiverLeft = 20;
  FPortHandle = platform::kNoPortYet;
  FReplyBuffer.clear();
  FCatIntervalMin = 5;
  FCatIntervalMax = 500;
  FLockIntervalMin = 25;
  FLockIntervalMax = 500;
  FScrollOffset = -126;
  FLockOn = 0;
  FPollPhase = 0;
  FUnanswered = 0;
  FMaxUnanswered = 600;
  FNeedleAngle = needle::RestAngle();
  FLinkActive = false;
  FNeedleRed = FNeedleGreen = FNeedleBlue = 128;
  FScrolled = false;
}

void TFormSmeter::FormShow() {
  if (FConfig.size() < 12) Close();  // the steps below still run
  LoadConfig();
  DockToReceiver();
  ApplyBackground();

  if (FormSetup) {
    QComboBox* ports = FormSetup->ComboBoxPerseus;
    ports->clear();
    ports->addItems(FPort->PortList);
    if (!FPort->PortList.contains(FComPort, Qt::CaseInsensitive)) ports->addItem(FComPort);
    for (int i = 0; i < ports->count(); ++i)
      if (ports->itemText(i).compare(FComPort, Qt::CaseInsensitive) == 0) {
        ports->setCurrentIndex(i);
        break;
      }
  }

  KelButtonSynch->SetVisible(true);
  KelButtonSynchOn->SetVisible(false);
  KelButtonLock->SetVisible(FLockOn == 0);
  KelButtonLockOn->SetVisible(FLockOn == 1);
  if (FLockOn == 1) {
    Timer_Lock.SetInterval(FLockInterval);
    Timer_Lock.SetEnabled(true);
  } else {
    Timer_Lock.SetEnabled(false);
  }
  KelButtonBackGround->SetEnabled(FLockOn == 0);
  FScrolled = false;
  KelButtonScroll->SetVisible(true);
  KelButtonScroll->SetEnabled(FLockOn == 1);
  KelButtonScrollOn->SetVisible(false);
  KelButtonScrollOn->SetEnabled(FLockOn == 1);
}

void TFormSmeter::ShowMainForm() {
  FormShow();
  if (FClosed) return;
  if (!FShownOnce) {
    FShownOnce = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QRect desktop = screen->virtualGeometry();
    SetLeft(std::max((area.width() - width()) / 2, desktop.left()));
    SetTop(std::max((area.height() - height()) / 2, desktop.top()));
  }
  show();
}

void TFormSmeter::FormClose() {
  if (FLinkActive) {
    // First, so that a poll tick that runs under a box of the save finds no port.
    FPort->PurgeTx(FPortHandle);
    FPort->ClosePort(FPortHandle);
    FPortHandle = platform::kInvalidPort;
  }
  SaveConfig();
}

void TFormSmeter::Close() {
  FClosed = true;
  FormClose();
  hide();
  Application.Terminate();
}

void TFormSmeter::closeEvent(QCloseEvent* event) {
  // The close command of the task-bar button or the window manager.
  event->accept();
  if (FClosed) return;
  FClosed = true;
  FormClose();
  Application.Terminate();
}

void TFormSmeter::ApplyBackground() {
  ImageSfondoAmbra->setVisible(FOrangeBackground);
  ImageSfondoBianco->setVisible(!FOrangeBackground);
  if (FOrangeBackground) {
    FNeedleRed = 116;
    FNeedleGreen = 84;
    FNeedleBlue = 35;
  } else {
    FNeedleRed = FNeedleGreen = FNeedleBlue = 128;
  }
}

void TFormSmeter::ImageSfondoBiancoMouseDown(Qt::MouseButton button, bool doubleClick, int x, int y) {
  if (button != Qt::LeftButton || doubleClick) return;
  FDragX = x;
  FDragY = y;
}

void TFormSmeter::ImageSfondoBiancoMouseMove(Qt::MouseButtons held, int x, int y) {
  if (!(held & Qt::LeftButton) || FDragX <= -1 || FDragY <= -1 || FLockOn != 0) return;
  SetLeft(Left() + x - FDragX);
  SetTop(Top() + y - FDragY);
}

void TFormSmeter::ImageSfondoBiancoMouseUp() {
  FDragX = -1;
  FDragY = -1;
}

bool TFormSmeter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ImageSfondoAmbra && watched != ImageSfondoBianco && watched != PaintBoxSmeter)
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
  const QString text = event->text();
  if (text.size() == 1) {
    for (TKelButton* button : {KelButtonClose, KelButtonBackGround, KelButtonLock, KelButtonScroll, KelButtonSetup,
                               KelButtonSynch, KelButtonLockOn, KelButtonScrollOn, KelButtonSynchOn})
      if (button->DialogChar(text.at(0))) return;
  }
  QWidget::keyPressEvent(event);
}

void TFormSmeter::KelButtonCloseClick() { Close(); }

void TFormSmeter::KelButtonBackGroundClick() { Application.Minimize(); }

void TFormSmeter::KelButtonSetupClick() {
  Application.NormalizeAllTopMosts();
  platform::SetStayOnTop(this, false);
  if (FormSetup) FormSetup->ShowModal();
  platform::SetStayOnTop(this, true);
  Application.RestoreTopMosts();
}

void TFormSmeter::ShowError(const QString& text) {
  Application.NormalizeTopMosts();
  Application.ErrorBox(text);
  Application.RestoreTopMosts();
}

int TFormSmeter::Top() const { return pos().y(); }
int TFormSmeter::Left() const { return pos().x(); }

void TFormSmeter::SetTop(int top) {
  if (top != Top()) move(Left(), top);
}

void TFormSmeter::SetLeft(int left) {
  if (left != Left()) move(left, Top());
}
