// The setup dialog: its pages (the Source page in SourcePage.cpp, the Meter
// page in MeterPage.cpp) laid out at the pixel places the meter's
// pictures and fonts were designed for, the loading of every field from the
// meter window at each show, the numeric fields' filters and range clamps, and
// OK, which writes everything back and saves. Escape never closes it; Enter
// presses OK unless another push button has the focus.
#include "setup/UnitSetup.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include "artwork/Artwork.h"
#include "platform/app/DialogWindow.h"
#include "settings/Settings.h"
#include "setup/CaptionFit.h"

namespace {

const QColor kNavy(0, 0, 128);
// The navy titles are two pixels larger than the dialog's font, and bold.
constexpr int kTitleFontExtra = 2;
constexpr int kVersionShownChars = 13;
constexpr int kCaptionHeight = 13;

// The numbers are the tab positions, so they follow the order of the addTab calls;
// PageControlSetupChange compares them with the tab widget's current index.
enum Page { kPageInfo = 0, kPageCat = 1, kPageSystem = 2, kPageSource = 3, kPageMeter = 4 };
// As with CheckItem below, the values are the positions of the captions given to the radio group.
// FormShow and ButtonOkClick both translate through them, so a caption moved without its value
// would swap the meaning of the setting.
enum BackgroundItem { kItemOrange = 0, kItemWhite = 1 };
enum CheckItem { kItemOff = 0, kItemOn = 1 };

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& place, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

// The colour is set here; the larger bold font comes later from ChooseFont, since it depends on
// the font chosen for the whole dialog.
QLabel* MakeTitleLabel(QWidget* parent, const QString& name, const QRect& place) {
  QLabel* label = MakeLabel(parent, name, place);
  QPalette ink = label->palette();
  ink.setColor(QPalette::WindowText, kNavy);
  label->setPalette(ink);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QRect& place, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

// A field that shows a value and takes no input, in the dialog's face colour.
QLineEdit* MakeReadOnlyEdit(QWidget* parent, const QString& name, const QRect& place, const QColor& face) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(place);
  edit->setReadOnly(true);
  // Focus by click alone leaves the field out of the Tab order, yet its text can still be selected
  // with the mouse and copied.
  edit->setFocusPolicy(Qt::ClickFocus);
  QPalette colours = edit->palette();
  // Base is the role a line edit paints its background with; in the dialog's own colour the field
  // looks like a display and not like an input.
  colours.setColor(QPalette::Base, face);
  edit->setPalette(colours);
  return edit;
}

TNumericEdit* MakeNumericEdit(QWidget* parent, const QString& name, const QRect& place, const QString& caption) {
  auto* edit = new TNumericEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(place);
  AttachCaption(edit, caption);
  return edit;
}

// ParseNumber yields no value for a text that is not a number, an empty field included, and the
// fallback then takes its place. The number is not held to a range here; the interval fields go
// through ClampField for that.
std::int32_t FieldValue(const QLineEdit* field, std::int32_t fallback) {
  return settings::ParseNumber(field->text()).value_or(fallback);
}

}  // namespace


// ---- TFormSetup ----

TFormSetup::TFormSetup(MeterAccess& meter, platform::TApplication& application, QWidget* parent)
    : QDialog(parent, platform::DialogFlags() | Qt::WindowStaysOnTopHint), FormSmeter(meter), FApplication(application) {
  // CreateControls must come before FormCreate, which writes into the labels and selects a page.
  platform::KeepUnminimized(this);
  CreateControls();
  FormCreate();
}

void TFormSetup::CreateControls() {
  setObjectName(QStringLiteral("FormSetup"));
  setWindowTitle(QStringLiteral("Setup"));
  setFixedSize(kClientWidth, kClientHeight);
  // Read before any page is built, because the read-only fields take this colour when they are
  // made. SetStatus also uses it as the neutral background, on which an empty status box blends
  // into the dialog.
  FButtonFace = palette().color(QPalette::Button);
  QPalette face = palette();
  face.setColor(QPalette::Window, FButtonFace);
  setPalette(face);
  setAutoFillBackground(true);

  PageControlSetup = new QTabWidget(this);
  PageControlSetup->setObjectName(QStringLiteral("PageControlSetup"));
  // The tabs end at 233, where the strip begins; its 40 pixels fill the rest of the client height
  // of 273.
  PageControlSetup->setGeometry(0, 0, kClientWidth, 233);
  TabInfo = new QWidget;
  TabCAT = new QWidget;
  TabSystem = new QWidget;
  PageControlSetup->addTab(TabInfo, QStringLiteral("Info"));
  PageControlSetup->addTab(TabCAT, QStringLiteral("CAT"));
  PageControlSetup->addTab(TabSystem, QStringLiteral("System"));
  TabSource = new QWidget;
  PageControlSetup->addTab(TabSource, QStringLiteral("Source"));

  ImageSponsor = MakeLabel(this, QStringLiteral("ImageSponsor"), QRect(0, 233, kClientWidth, 40));
  ImageSponsor->setPixmap(QPixmap::fromImage(artwork::SponsorStrip(devicePixelRatioF())));

  // Created after the strip, so that they lie over it.
  ButtonOk = MakeButton(this, QStringLiteral("ButtonOk"), QRect(240, 240, 75, 25), QStringLiteral("OK"));
  ButtonOk->setDefault(true);
  ButtonCancel = MakeButton(this, QStringLiteral("ButtonCancel"), QRect(328, 240, 75, 25), QStringLiteral("Cancel"));

  // The pages come first because the next two steps work on finished controls: SetTabOrder links
  // controls of different pages, and ChooseFont tries fonts against the captions.
  CreateInfoPage();
  CreateCatPage();
  CreateSystemPage();
  CreateSourcePage();
  CreateMeterPage();
  SetTabOrder();
  ChooseFont();

  // The signals are connected after everything is built. Adding the first tab already changes the
  // current page, and PageControlSetupChange would then run on labels and boxes that do not exist
  // yet.
  connect(PageControlSetup, &QTabWidget::currentChanged, this, [this] { PageControlSetupChange(); });
  connect(ButtonOk, &QPushButton::clicked, this, [this] {
    // The dialog closes only when the values were stored; after a refused value it stays open with
    // the fields as typed, apart from clamped intervals.
    if (ButtonOkClick()) accept();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The activated signal reports a choice by the user. The index changes made by SetPortList and
  // FormShow do not send it, so filling the list clears no status.
  connect(ComboBoxPerseus, &QComboBox::activated, this, [this] { ComboBoxPerseusChange(); });
  connect(ButtonTestPerseus, &QPushButton::clicked, this, [this] { ButtonTestPerseusClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonPosition, &QPushButton::clicked, this, [this] { ButtonPositionClick(); });
  // The clamp waits until the field is left, since a number half typed may well be below the
  // minimum: with a minimum of 100, the first digit of 250 would already be replaced.
  LabeledEditCATInterval->OnExit = [this] { LabeledEditCATIntervalExit(); };
  LabeledEditLockInterval->OnExit = [this] { LabeledEditLockIntervalExit(); };
}

void TFormSetup::CreateInfoPage() {
  PanelInfo = new QFrame(TabInfo);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  PanelInfo->setGeometry(0, 0, 404, 205);
  PanelInfo->setFrameStyle(QFrame::Box | QFrame::Sunken);  // lowered outside, raised inside

  ImageInfo = MakeLabel(PanelInfo, QStringLiteral("ImageInfo"), QRect(4, 4, 177, 98));
  const QImage miniature = artwork::InfoPicture(devicePixelRatioF());
  ImageInfo->setPixmap(QPixmap::fromImage(miniature));
  // The label takes the picture's size in logical pixels, not in device pixels: at a pixel ratio
  // of 2, a picture 354 pixels wide needs a label of 177.
  ImageInfo->resize(miniature.deviceIndependentSize().toSize());

  LabelAcronimo = MakeTitleLabel(PanelInfo, QStringLiteral("LabelAcronimo"), QRect(186, 4, 215, 16));
  LabelVersione = MakeTitleLabel(PanelInfo, QStringLiteral("LabelVersione"), QRect(186, 20, 215, 13));
  // QLabel has no signal for a double click, so the dialog watches the label's events in
  // eventFilter.
  LabelVersione->installEventFilter(this);
  LabelInizio = MakeLabel(PanelInfo, QStringLiteral("LabelInizio"), QRect(186, 40, 215, 13));
  LabelAggiornamento = MakeLabel(PanelInfo, QStringLiteral("LabelAggiornamento"), QRect(186, 56, 215, 13));
  LabelProgramma = MakeLabel(PanelInfo, QStringLiteral("LabelProgramma"), QRect(186, 72, 215, 13));
  LabelProgramma->setWordWrap(true);
  LabelGrafica = MakeLabel(PanelInfo, QStringLiteral("LabelGrafica"), QRect(186, 88, 215, 13));
  LabelNome = MakeTitleLabel(PanelInfo, QStringLiteral("LabelNome"), QRect(4, 114, 397, 16));
  LabelNome->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  LabelDisclaimer = MakeLabel(PanelInfo, QStringLiteral("LabelDisclaimer"), QRect(4, 140, 397, 57));
  LabelDisclaimer->setWordWrap(true);
  LabelDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TFormSetup::CreateCatPage() {
  GroupBoxPerseus = new TGroupBox(QStringLiteral("CAT Perseus"), TabCAT);
  GroupBoxPerseus->setObjectName(QStringLiteral("GroupBoxPerseus"));
  GroupBoxPerseus->setGeometry(0, 0, 404, 73);

  LabelCommPerseus = MakeCaption(GroupBoxPerseus, QStringLiteral("LabelCommPerseus"), QRect(8, 20, 80, kCaptionHeight),
                                 QStringLiteral("Serial port (COM)"));
  LabelToCatPer = MakeCaption(GroupBoxPerseus, QStringLiteral("LabelToCatPer"), QRect(128, 20, 32, kCaptionHeight),
                              QStringLiteral("To Cat"));
  LabelFromCatPer = MakeCaption(GroupBoxPerseus, QStringLiteral("LabelFromCatPer"),
                                QRect(184, 20, 42, kCaptionHeight), QStringLiteral("From Cat"));

  ComboBoxPerseus = new QComboBox(GroupBoxPerseus);
  ComboBoxPerseus->setObjectName(QStringLiteral("ComboBoxPerseus"));
  ComboBoxPerseus->setGeometry(8, 36, 113, 21);
  // Without free typing, currentText is either a name from the list or empty.
  ComboBoxPerseus->setEditable(false);

  EditToCatPer = MakeReadOnlyEdit(GroupBoxPerseus, QStringLiteral("EditToCatPer"), QRect(128, 36, 49, 21), FButtonFace);
  EditFromCatPer =
      MakeReadOnlyEdit(GroupBoxPerseus, QStringLiteral("EditFromCatPer"), QRect(184, 36, 49, 21), FButtonFace);
  // Shown here, changed only in the file: say where.
  EditToCatPer->setToolTip(QStringLiteral("The receiver's CI-V address, set in ConfigSmeter.txt (ToCat1)"));
  EditToCatPer->setAccessibleName(QStringLiteral("Receiver's CI-V address (To Cat)"));
  EditFromCatPer->setToolTip(QStringLiteral("The meter's own CI-V address, set in ConfigSmeter.txt (FromCat1)"));
  EditFromCatPer->setAccessibleName(QStringLiteral("Meter's CI-V address (From Cat)"));
  ButtonTestPerseus =
      MakeButton(GroupBoxPerseus, QStringLiteral("ButtonTestPerseus"), QRect(248, 36, 49, 21), QStringLiteral("Check"));
  // Two buttons read "Check": each says what it checks.
  ButtonTestPerseus->setAccessibleName(QStringLiteral("Check the CAT port"));
  ButtonTestPerseus->setToolTip(
      QStringLiteral("Check the CAT port chosen here: one CI-V read-mode query, then one meter query"));

  StaticTextTestPersus = MakeLabel(GroupBoxPerseus, QStringLiteral("StaticTextTestPersus"), QRect(304, 36, 89, 21));
  StaticTextTestPersus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticTextTestPersus->setAlignment(Qt::AlignCenter);
  // A label does not paint its own background by default; without this the colour that SetStatus
  // puts into the palette would not be seen.
  StaticTextTestPersus->setAutoFillBackground(true);

  // Below the box of the check, which has room for one short word only.
  StaticTextTestMeter = MakeLabel(TabCAT, QStringLiteral("StaticTextTestMeter"), QRect(248, 78, 156, 17));
  StaticTextTestMeter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TFormSetup::CreateSystemPage() {
  RadioGroupBackGr = new TRadioGroup(QStringLiteral("S-meter Display Color"),
                                     {QStringLiteral("Orange"), QStringLiteral("White")}, 2, TabSystem);
  RadioGroupBackGr->setObjectName(QStringLiteral("RadioGroupBackGr"));
  RadioGroupBackGr->setGeometry(0, 0, 169, 57);

  GroupBoxOffset = new TGroupBox(QStringLiteral("Offset"), TabSystem);
  GroupBoxOffset->setObjectName(QStringLiteral("GroupBoxOffset"));
  GroupBoxOffset->setGeometry(0, 64, 404, 65);
  LabeledEditTop = MakeNumericEdit(GroupBoxOffset, QStringLiteral("LabeledEditTop"), QRect(8, 32, 89, 21),
                                   QStringLiteral("Top (Default 365)"));
  LabeledEditLeft = MakeNumericEdit(GroupBoxOffset, QStringLiteral("LabeledEditLeft"), QRect(112, 32, 89, 21),
                                    QStringLiteral("Left (Default 595)"));
  ButtonDefault = MakeButton(GroupBoxOffset, QStringLiteral("ButtonDefault"), QRect(216, 11, 67, 21),
                             QStringLiteral("Set Default"));
  ButtonPosition = MakeButton(GroupBoxOffset, QStringLiteral("ButtonPosition"), QRect(216, 32, 67, 21),
                              QStringLiteral("Set Current"));
  LabeledEditPosition =
      MakeReadOnlyEdit(GroupBoxOffset, QStringLiteral("LabeledEditPosition"), QRect(296, 32, 97, 21), FButtonFace);
  AttachCaption(LabeledEditPosition, QStringLiteral("Current Position"));

  GroupBoxTimer = new TGroupBox(QStringLiteral("Timer"), TabSystem);
  GroupBoxTimer->setObjectName(QStringLiteral("GroupBoxTimer"));
  GroupBoxTimer->setGeometry(0, 136, 209, 69);
  LabeledEditCATInterval = MakeNumericEdit(GroupBoxTimer, QStringLiteral("LabeledEditCATInterval"),
                                           QRect(8, 32, 89, 21), QStringLiteral("CAT Interval"));
  LabeledEditLockInterval = MakeNumericEdit(GroupBoxTimer, QStringLiteral("LabeledEditLockInterval"),
                                            QRect(112, 32, 89, 21), QStringLiteral("Lock Interval"));

  RadioGroupCheckPerseus =
      new TRadioGroup(QStringLiteral("Check Perseus"), {QStringLiteral("Off"), QStringLiteral("On")}, 2, TabSystem);
  RadioGroupCheckPerseus->setObjectName(QStringLiteral("RadioGroupCheckPerseus"));
  RadioGroupCheckPerseus->setGeometry(215, 136, 189, 69);
}

void TFormSetup::ChooseFont() {
  // The dialog's pixel places were drawn for a face that Linux seldom has:
  // the face and size are the first ones under which every caption fits.
  setup::ChooseDialogFont(this, [this](const QFont& font) {
    // The dialog's font passes down to the children that have none of their own. The three title
    // labels do get their own, so each font tried must be set on them again, or they would keep
    // the size of the one before.
    setFont(font);
    QFont title(font);
    // This counts on a font whose size was given in pixels. For a size given in points,
    // pixelSize() returns -1 and the titles would shrink to one pixel.
    title.setPixelSize(font.pixelSize() + kTitleFontExtra);
    title.setBold(true);
    for (QLabel* label : {LabelAcronimo, LabelVersione, LabelNome}) label->setFont(title);
  });
}

void TFormSetup::SetTabOrder() {
  // OK, Cancel, the pages; within a page the controls in their own order.
  // Hidden pages drop out of the chain by themselves.
  QList<QWidget*> chain = {ButtonOk,
                           ButtonCancel,
                           PageControlSetup,
                           ComboBoxPerseus,
                           ButtonTestPerseus,
                           RadioGroupBackGr->Item(kItemOrange),
                           RadioGroupBackGr->Item(kItemWhite),
                           LabeledEditTop,
                           LabeledEditLeft,
                           ButtonDefault,
                           ButtonPosition,
                           LabeledEditCATInterval,
                           LabeledEditLockInterval,
                           RadioGroupCheckPerseus->Item(kItemOff),
                           RadioGroupCheckPerseus->Item(kItemOn),
                           RadioGroupSource->Item(0),
                           RadioGroupSource->Item(1),
                           RadioGroupSource->Item(2),
                           EditSourceHost,
                           EditSourcePort,
                           ButtonTestSource,
                           EditReceiverTitle,
                           EditGqrxS9Dbfs};
  // The Meter page lists its own controls, so a control added there needs no change here. It must
  // already have been created.
  chain << MeterPageTabOrder();
  // Each call links one neighbouring pair, hence the start at 1. The pairs are set from front to
  // back, so that each one builds on the link made before it.
  for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain.at(i - 1), chain.at(i));
  ButtonOk->setFocus(Qt::OtherFocusReason);
}

// Runs once, from the constructor, and fills in the texts that stay the same for the life of the
// dialog. What can change between two shows belongs in FormShow.
void TFormSetup::FormCreate() {
  // The page handler is already connected by now. With the signals blocked the first page is
  // chosen without it moving the focus or touching the status.
  PageControlSetup->blockSignals(true);
  PageControlSetup->setCurrentIndex(kPageInfo);
  PageControlSetup->blockSignals(false);
  const AboutTexts& about = FormSmeter.About();
  LabelAcronimo->setText(about.FAcronym);
  ShowShortVersion();
  LabelInizio->setText(about.FFirstVersion);
  LabelAggiornamento->setText(about.FLastVersion);
  LabelProgramma->setText(about.FCodeCredit);
  LabelGrafica->setText(about.FGraphicsCredit);
  LabelNome->setText(about.FName);
  // The text keeps its Windows line break; a label breaks at the line feed.
  LabelDisclaimer->setText(QString(about.FDisclaimer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The fields are loaded before exec, so edits that were cancelled last time are gone at the next
// show. The result is that of exec: Accepted after a successful OK, Rejected after Cancel.
int TFormSetup::ShowModal() {
  FormShow();
  return exec();
}

void TFormSetup::FormShow() {
  Place();
  // Set after Place, so that it covers the first move event seen once the dialog is visible, not
  // the move that Place has just made. It is set at each show, because the dialog may be reused.
  FPlacementPending = true;
  setWindowTitle(QStringLiteral("Setup"));
  ShowShortVersion();
  const settings::MeterSettings& values = FormSmeter.Settings();
  RadioGroupBackGr->SetItemIndex(values.FOrangeBackground ? kItemOrange : kItemWhite);
  LabeledEditTop->setText(QString::number(values.FOffsetTop));
  LabeledEditLeft->setText(QString::number(values.FOffsetLeft));
  LabeledEditCATInterval->setText(QString::number(values.FCatInterval));
  LabeledEditLockInterval->setText(QString::number(values.FLockInterval));
  RadioGroupCheckPerseus->SetItemIndex(values.FCheckPerseus ? kItemOn : kItemOff);
  // A port that is not in the list gives -1, which leaves the selector without a choice.
  ComboBoxPerseus->setCurrentIndex(ComboBoxPerseus->findText(values.FComPort, Qt::MatchFixedString));
  EditToCatPer->setText(values.FToCat);
  EditFromCatPer->setText(values.FFromCat);
  LoadMeterPage(values);
  const QPoint offset = FormSmeter.OffsetFromReceiver();
  // Top comes first, as in the fields beside it, so y is the first argument: an offset of x 595
  // and y 365 reads "T=365  L=595".
  LabeledEditPosition->setText(QStringLiteral("T=%1  L=%2").arg(offset.y()).arg(offset.x()));
  ShowSourcePage(values);
  // The result of a check from an earlier show says nothing about the settings just loaded.
  SetStatus(QString(), FButtonFace);
}

void TFormSetup::Place() {
  const QRect meter = FormSmeter.MeterFrame();
  const QSize screen = QGuiApplication::primaryScreen()->size();
  // Until the dialog is mapped this is the client size alone, without title bar or borders. It is
  // kept so that moveEvent can tell whether a frame has been added since.
  FPlacedFrame = frameGeometry().size();
  move(setup::Placement(meter, FPlacedFrame, screen));
}

void TFormSetup::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The window manager's frame is known once the dialog is mapped: at the
  // first show the placement is redone with it, once.
  if (!FPlacementPending || !isVisible()) return;
  // Cleared before Place, whose own move brings another move event; with the flag still set, that
  // event would start the placement again.
  FPlacementPending = false;
  // With an unchanged frame the first placement still holds and a second move is not needed. If
  // 412 by 273 has grown by a title bar, the position is worked out again with the larger size.
  if (frameGeometry().size() != FPlacedFrame) Place();
}

// Also undoes LabelVersioneDblClick, which shows the version in full. A version of 13 characters
// or fewer is shown whole in both cases.
void TFormSetup::ShowShortVersion() { LabelVersione->setText(FormSmeter.About().FVersion.left(kVersionShownChars)); }

// Moves the focus to the first control of the CAT, System and Meter pages; on the others it stays
// where it was. A change of page also shortens the version again and drops the last check's
// status.
void TFormSetup::PageControlSetupChange() {
  switch (PageControlSetup->currentIndex()) {
    case kPageCat:
      ComboBoxPerseus->setFocus(Qt::OtherFocusReason);
      break;
    case kPageSystem:
      RadioGroupBackGr->SetFocus();
      break;
    case kPageMeter:
      ComboBoxBallistics->setFocus(Qt::OtherFocusReason);
      break;
    default:
      break;
  }
  ShowShortVersion();
  SetStatus(QString(), FButtonFace);
}

// The full text stays until the page changes or the dialog is shown again, as both call
// ShowShortVersion.
void TFormSetup::LabelVersioneDblClick() { LabelVersione->setText(FormSmeter.About().FVersion); }

// A status belongs to the port it was found on, so choosing another one clears it.
void TFormSetup::ComboBoxPerseusChange() { SetStatus(QString(), FButtonFace); }

// Only the two fields change; the meter takes the default place when OK is pressed, and Cancel
// drops it. ButtonPositionClick works in the same way.
void TFormSetup::ButtonDefaultClick() {
  LabeledEditTop->setText(QString::number(settings::Defaults().FOffsetTop));
  LabeledEditLeft->setText(QString::number(settings::Defaults().FOffsetLeft));
}

void TFormSetup::ButtonPositionClick() {
  const QPoint offset = FormSmeter.OffsetFromReceiver();
  // The vertical distance y goes into Top and the horizontal x into Left.
  LabeledEditTop->setText(QString::number(offset.y()));
  LabeledEditLeft->setText(QString::number(offset.x()));
}

// The setting is named by a pointer to its member, which RangeOf uses to find the limits, so that
// one method serves different fields. With a range of 10 to 1000, for example, "5000" becomes
// "1000" and an empty field "10"; the number returned matches the text then shown.
std::int32_t TFormSetup::ClampField(TNumericEdit* field, std::int32_t settings::MeterSettings::*member) {
  const settings::Range range = settings::RangeOf(member);
  const QString clamped = setup::ClampedText(field->text(), range.min, range.max);
  // Writing the text anew would move the cursor and clear the field's undo history, so it is left
  // alone when the clamp changed nothing.
  if (clamped != field->text()) field->setText(clamped);
  // The clamped text is always a number in range; the minimum is what the
  // clamp makes of anything else.
  return settings::ParseNumber(clamped).value_or(range.min);
}

void TFormSetup::LabeledEditCATIntervalExit() {
  ClampField(LabeledEditCATInterval, &settings::MeterSettings::FCatInterval);
}

void TFormSetup::LabeledEditLockIntervalExit() {
  ClampField(LabeledEditLockInterval, &settings::MeterSettings::FLockInterval);
}

// The order matters: the intervals are clamped and the texts checked before anything is stored, so
// a refusal leaves both the running meter and the settings file untouched.
bool TFormSetup::ButtonOkClick() {
  // Enter presses OK without the focus leaving an interval field; clamp here
  // too, so that a value out of range never reaches the running meter.
  const std::int32_t catInterval = ClampField(LabeledEditCATInterval, &settings::MeterSettings::FCatInterval);
  const std::int32_t lockInterval = ClampField(LabeledEditLockInterval, &settings::MeterSettings::FLockInterval);
  const std::pair<QString, QString> typed[] = {{QStringLiteral("The CAT port"), ComboBoxPerseus->currentText()},
                                               {QStringLiteral("The receiver address"), EditToCatPer->text()},
                                               {QStringLiteral("The controller address"), EditFromCatPer->text()}};
  // The first text that does not fit ends the attempt, so one box appears even if several are
  // wrong. The name paired with the text tells the user which one it was.
  for (const auto& [what, value] : typed)
    if (!setup::FitsASettingsLine(value)) {
      FApplication.ErrorBox(
          what + QStringLiteral(" cannot hold a line break, a NUL or \";\": the settings are not saved."));
      return false;
    }

  // Starting from a copy of the settings in use keeps those that have no control in the dialog,
  // and those a page decides not to overwrite, such as a level source that could not be read.
  settings::MeterSettings values = FormSmeter.Settings();
  values.FOrangeBackground = RadioGroupBackGr->ItemIndex() == kItemOrange;
  // An offset field that holds no number falls back to the default offset, not to the one in use
  // before.
  values.FOffsetTop = FieldValue(LabeledEditTop, settings::Defaults().FOffsetTop);
  values.FOffsetLeft = FieldValue(LabeledEditLeft, settings::Defaults().FOffsetLeft);
  values.FCatInterval = catInterval;
  values.FLockInterval = lockInterval;
  values.FCheckPerseus = RadioGroupCheckPerseus->ItemIndex() == kItemOn;
  values.FComPort = ComboBoxPerseus->currentText();
  values.FToCat = EditToCatPer->text();
  values.FFromCat = EditFromCatPer->text();
  StoreSourcePage(values);
  StoreMeterPage(values);
  // Into use as each setting's row says (the face and the size at once),
  // then saved.
  FormSmeter.ApplySettings(values);
  // SaveConfig is given no values, so the new ones must have reached the meter through
  // ApplySettings first.
  FormSmeter.SaveConfig();
  return true;
}

// Accept, reject and the window's close button all end up here, so this one test holds back each
// way of closing while a check runs.
void TFormSetup::done(int result) {
  if (FCheckRunning) {
    // A later request overwrites an earlier one: OK followed by Cancel during the same check
    // leaves the result of Cancel.
    FDeferredResult = result;
    return;
  }
  QDialog::done(result);
}

void TFormSetup::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Escape does nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Accepting the event and returning keeps it from QDialog, which would answer Escape with
    // reject, and from a parent widget.
    event->accept();
    return;
  }
  // QDialog handles Enter here: it presses the current default button, which is OK unless another
  // push button has the focus and has taken over that role.
  QDialog::keyPressEvent(event);
}

bool TFormSetup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LabelVersione && event->type() == QEvent::MouseButtonDblClick) {
    LabelVersioneDblClick();
    // True ends the handling of the double click here; the label does not get it. Other events go
    // on to the base class.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormSetup::SetPortList(const QStringList& ports, const QString& current) {
  // Emptied first, so that a second call replaces the list and does not append to it.
  ComboBoxPerseus->clear();
  ComboBoxPerseus->addItems(ports);
  // As FormShow chooses it: the whole name, letter case ignored.
  const int chosen = ComboBoxPerseus->findText(current, Qt::MatchFixedString);
  if (chosen >= 0) ComboBoxPerseus->setCurrentIndex(chosen);
  // The paths of pty links are wider than the selector: its list opens wide
  // enough to read them whole.
  QAbstractItemView* list = ComboBoxPerseus->view();
  // The size hint covers the widest entry's text but not the list's border, which is added once
  // for each side. This widens only the opened list; the selector keeps its place on the page.
  list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
}

// Reading one box is enough, since SetStatus writes the same text and colour to both.
QString TFormSetup::StatusText() const { return StaticTextTestPersus->text(); }

// The Window role is the one SetStatus writes, and so the background that is seen.
QColor TFormSetup::StatusColour() const { return StaticTextTestPersus->palette().color(QPalette::Window); }

QString TFormSetup::MeterLineText() const { return StaticTextTestMeter->text(); }

// The CAT and Source pages show the one status of the last check.
void TFormSetup::SetStatus(const QString& text, const QColor& colour) {
  for (QLabel* status : {StaticTextTestPersus, StaticTextTestSource}) {
    QPalette colours = status->palette();
    colours.setColor(QPalette::Window, colour);
    status->setPalette(colours);
    status->setText(text);
  }
  StaticTextTestMeter->clear();  // a new status starts afresh; the meter's line comes after an Ok
}
