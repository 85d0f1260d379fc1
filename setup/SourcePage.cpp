// The setup dialog's Source page: where the level comes from (the CAT port of
// the CAT page, rigctld or Gqrx's remote control, with host and port), the
// title of the receiver's window, and the dBFS that Gqrx's S9 is. The fields
// show the settings at each show and go back into them on OK; a setting that
// does not read shows no source chosen and is kept as it is.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "setup/UnitSetup.h"
#include "sources/DbLevel.h"
#include "sources/LevelSourceValue.h"

namespace {

// The values are the positions of the captions given to RadioGroupSource in CreateSourcePage, so
// the two orders must change together. A group with no choice reads as -1, which is below each of
// them.
enum SourceItem { kItemCat = 0, kItemRigctld = 1, kItemGqrx = 2 };

const QString kDefaultHost = QStringLiteral("127.0.0.1");
// RadioGroupSourceChange also uses these two ports to recognise a port that it filled in itself
// and may replace.
constexpr int kRigctldPort = 4532;
constexpr int kGqrxPort = 7356;
// The server's and the receiver's captions run past their fields.
constexpr int kCaptionOverhang = 60;

// A template, so that the caller gets back the exact type its member holds, QLineEdit or
// TNumericEdit, without a cast. The parent owns the field.
template <typename Edit>
Edit* MakeField(QWidget* parent, const QString& name, const QRect& place, const QString& caption) {
  auto* edit = new Edit(parent);
  edit->setObjectName(name);
  edit->setGeometry(place);
  AttachCaption(edit, caption, kCaptionOverhang);
  return edit;
}

}  // namespace

void TFormSetup::CreateSourcePage() {
  RadioGroupSource = new TRadioGroup(
      QStringLiteral("Level source"),
      {QStringLiteral("CAT port"), QStringLiteral("rigctld"), QStringLiteral("Gqrx")}, 3, TabSource);
  RadioGroupSource->setObjectName(QStringLiteral("RadioGroupSource"));
  RadioGroupSource->setGeometry(0, 0, 404, 45);

  GroupBoxServer = new TGroupBox(QStringLiteral("Server"), TabSource);
  GroupBoxServer->setObjectName(QStringLiteral("GroupBoxServer"));
  GroupBoxServer->setGeometry(0, 52, 404, 65);
  EditSourceHost = MakeField<QLineEdit>(GroupBoxServer, QStringLiteral("EditSourceHost"), QRect(8, 32, 161, 21),
                                        QStringLiteral("Host"));
  EditSourceHost->setValidator(FileSafe(EditSourceHost));
  EditSourcePort = MakeField<TNumericEdit>(GroupBoxServer, QStringLiteral("EditSourcePort"), QRect(176, 32, 57, 21),
                                           QStringLiteral("Port"));
  // Five digits are enough for the highest TCP port, 65535.
  EditSourcePort->setMaxLength(5);
  ButtonTestSource = new QPushButton(QStringLiteral("Check"), GroupBoxServer);
  ButtonTestSource->setObjectName(QStringLiteral("ButtonTestSource"));
  ButtonTestSource->setGeometry(248, 32, 49, 21);
  ButtonTestSource->setAccessibleName(QStringLiteral("Check the level source"));
  ButtonTestSource->setToolTip(QStringLiteral(
      "Check the level source chosen on this page: the CAT port's check, or one level asked of the server"));
  StaticTextTestSource = new QLabel(GroupBoxServer);
  StaticTextTestSource->setObjectName(QStringLiteral("StaticTextTestSource"));
  StaticTextTestSource->setGeometry(304, 32, 89, 21);
  StaticTextTestSource->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticTextTestSource->setAlignment(Qt::AlignCenter);
  StaticTextTestSource->setAutoFillBackground(true);

  GroupBoxReceiver = new TGroupBox(QStringLiteral("Receiver"), TabSource);
  GroupBoxReceiver->setObjectName(QStringLiteral("GroupBoxReceiver"));
  GroupBoxReceiver->setGeometry(0, 124, 404, 81);
  EditReceiverTitle = MakeField<QLineEdit>(GroupBoxReceiver, QStringLiteral("EditReceiverTitle"),
                                           QRect(8, 32, 225, 21), QStringLiteral("Window title (* for any text)"));
  EditReceiverTitle->setValidator(FileSafe(EditReceiverTitle));
  EditGqrxS9Dbfs = MakeField<QLineEdit>(GroupBoxReceiver, QStringLiteral("EditGqrxS9Dbfs"), QRect(248, 32, 65, 21),
                                        QStringLiteral("Gqrx S9 (dBFS)"));
  // Each part of the pattern is optional, so that a number can be typed step by step: an empty
  // field, "-" and "-73." pass on the way to "-73.5". Whether the finished text is a usable number
  // is decided in StoreSourcePage.
  EditGqrxS9Dbfs->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,3}(\\.[0-9]{0,2})?")), this));

  // The clicked signal comes from the user's choice, not from code that sets a button with
  // setChecked, so loading a setting need not set off the filling in of default places.
  for (int item : {kItemCat, kItemRigctld, kItemGqrx})
    connect(RadioGroupSource->Item(item), &QRadioButton::clicked, this, [this] { RadioGroupSourceChange(); });
  connect(ButtonTestSource, &QPushButton::clicked, this, [this] { ButtonTestSourceClick(); });
}

// A setting that does not parse leaves the group at -1 and the fields empty. ChosenSource then
// returns an empty text and StoreSourcePage leaves FLevelSource alone, so OK does not overwrite a
// text the dialog could not show.
void TFormSetup::ShowSourcePage(const settings::MeterSettings& values) {
  const sources::ParsedLevelSource source = sources::ParseLevelSource(values.FLevelSource);
  if (!source.value) {
    RadioGroupSource->SetItemIndex(-1);
    EditSourceHost->clear();
    EditSourcePort->clear();
  } else {
    const sources::LevelSourceValue& where = *source.value;
    RadioGroupSource->SetItemIndex(where.kind == sources::SourceKind::Cat       ? kItemCat
                                   : where.kind == sources::SourceKind::Rigctld ? kItemRigctld
                                                                                : kItemGqrx);
    EditSourceHost->setText(where.host);
    // Port 0 stands for no port and shows as an empty field, which RadioGroupSourceChange later
    // takes as free to fill.
    EditSourcePort->setText(where.port ? QString::number(where.port) : QString());
  }
  EditReceiverTitle->setText(values.FReceiverTitle);
  EditGqrxS9Dbfs->setText(values.FGqrxS9Dbfs);
}

// A server chosen with its fields still empty gets that server's usual
// place on this machine.
void TFormSetup::RadioGroupSourceChange() {
  const int item = RadioGroupSource->ItemIndex();
  // The CAT port needs no host or port; what the fields hold stays there for a return to a server.
  if (item == kItemCat) return;
  if (EditSourceHost->text().trimmed().isEmpty()) EditSourceHost->setText(kDefaultHost);
  const QString port = EditSourcePort->text();
  // A port is replaced if it is empty or one of the two usual ones. Going from rigctld to Gqrx
  // turns 4532 into 7356, while a port of the user's own, such as 5000, survives the change.
  if (port.isEmpty() || port == QString::number(kRigctldPort) || port == QString::number(kGqrxPort))
    EditSourcePort->setText(QString::number(item == kItemGqrx ? kGqrxPort : kRigctldPort));
  SetStatus(QString(), FButtonFace);
}

QString TFormSetup::ChosenSource() const {
  const int item = RadioGroupSource->ItemIndex();
  if (item < 0) return {};
  if (item == kItemCat) return QStringLiteral("CAT");
  QString host = EditSourceHost->text().trimmed();
  // A colon inside the host means an IPv6 address, whose own colons would run into the one before
  // the port. It is put in brackets, so "::1" with port 4532 gives "rigctld:[::1]:4532"; a host
  // already typed with its bracket is left as it is.
  if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
  return (item == kItemGqrx ? QStringLiteral("gqrx:") : QStringLiteral("rigctld:")) + host + u':' +
         EditSourcePort->text().trimmed();
}

// ButtonOkClick passes in a copy of the settings in use, so a member not assigned here keeps its
// present value.
void TFormSetup::StoreSourcePage(settings::MeterSettings& values) const {
  const QString source = ChosenSource();
  if (!source.isEmpty()) values.FLevelSource = source;
  values.FReceiverTitle = EditReceiverTitle->text().trimmed();
  // A number out of Gqrx's range keeps the value there was.
  if (sources::ParseGqrxS9Dbfs(EditGqrxS9Dbfs->text())) values.FGqrxS9Dbfs = EditGqrxS9Dbfs->text().trimmed();
}
