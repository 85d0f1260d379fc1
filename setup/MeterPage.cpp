// The setup dialog's Meter page: the meter's optional settings, how the
// needle moves, the peak mark, the readout, the dark face and the size, and
// the scale the CAT port's levels are read on with the offset in dB. Its
// fields are loaded at each show and written back on OK with the others.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "settings/Settings.h"
#include "setup/UnitSetup.h"
#include "sources/CatScale.h"

namespace {

// The box belongs to parent, which deletes it; place is in pixels from parent's own corner.
QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QRect& place, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setGeometry(place);
  return box;
}

}  // namespace

// Builds the controls and their wiring but puts no values in them: LoadMeterPage fills them and
// StoreMeterPage reads them back, so a control added here needs a line in both. Places are fixed
// pixels inside each group box, so a longer caption may need a wider rectangle.
void TFormSetup::CreateMeterPage() {
  // Made without a parent because addTab takes the page over, and the tab widget then owns it with
  // everything on it.
  TabMeter = new QWidget;
  PageControlSetup->addTab(TabMeter, QStringLiteral("Meter"));

  GroupBoxNeedle = new TGroupBox(QStringLiteral("Needle"), TabMeter);
  GroupBoxNeedle->setObjectName(QStringLiteral("GroupBoxNeedle"));
  GroupBoxNeedle->setGeometry(0, 0, 404, 73);
  ComboBoxBallistics = new QComboBox(GroupBoxNeedle);
  ComboBoxBallistics->setObjectName(QStringLiteral("ComboBoxBallistics"));
  ComboBoxBallistics->setGeometry(8, 36, 177, 21);
  // In the order of the Ballistics numbers.
  ComboBoxBallistics->addItems({QStringLiteral("Straight to each reading"), QStringLiteral("S-meter (quasi-peak)"),
                                QStringLiteral("Moving coil")});
  // The caption ends at 20 + 13 = 33, which leaves 3 pixels above the field at 36, the same gap
  // that AttachCaption keeps.
  MakeCaption(GroupBoxNeedle, QStringLiteral("LabelBallistics"), QRect(8, 20, 177, 13), QStringLiteral("Movement"),
              ComboBoxBallistics);
  CheckBoxPeakHold = MakeCheckBox(GroupBoxNeedle, QStringLiteral("CheckBoxPeakHold"), QRect(200, 38, 196, 17),
                                  QStringLiteral("Peak hold (double click resets)"));

  GroupBoxFace = new TGroupBox(QStringLiteral("Face"), TabMeter);
  GroupBoxFace->setObjectName(QStringLiteral("GroupBoxFace"));
  GroupBoxFace->setGeometry(0, 80, 404, 73);
  CheckBoxReadout = MakeCheckBox(GroupBoxFace, QStringLiteral("CheckBoxReadout"), QRect(8, 24, 185, 17),
                                 QStringLiteral("Readout in S-units and dBm"));
  CheckBoxDarkFace = MakeCheckBox(GroupBoxFace, QStringLiteral("CheckBoxDarkFace"), QRect(8, 46, 185, 17),
                                  QStringLiteral("Dark face"));
  LabeledEditMeterSize = new TNumericEdit(GroupBoxFace);
  LabeledEditMeterSize->setObjectName(QStringLiteral("LabeledEditMeterSize"));
  LabeledEditMeterSize->setGeometry(200, 40, 89, 21);
  // The limits in the caption come from the setting's own range, so a changed range shows here
  // without editing the text.
  const settings::Range sizes = settings::RangeOf(&settings::MeterSettings::FMeterSize);
  MakeCaption(GroupBoxFace, QStringLiteral("LabeledEditMeterSizeLabel"), QRect(200, 24, 196, 13),
              QStringLiteral("Size in % (%1 to %2)").arg(sizes.min).arg(sizes.max), LabeledEditMeterSize);
  // Runs when the focus moves to another control, not when another window takes it or a menu
  // opens, so a half-typed size survives a switch to another program.
  LabeledEditMeterSize->OnExit = [this] { ClampField(LabeledEditMeterSize, &settings::MeterSettings::FMeterSize); };

  ButtonHistory = new QPushButton(QStringLiteral("History (H)"), TabMeter);
  ButtonHistory->setObjectName(QStringLiteral("ButtonHistory"));
  ButtonHistory->setGeometry(0, 160, 120, 25);
  ButtonHistory->setToolTip(QStringLiteral("Shows or closes the history window (the History setting); "
                                           "H on the meter does the same"));
  // The button acts at once on the meter window and does not wait for OK. With this as the context
  // object the connection ends with the dialog.
  connect(ButtonHistory, &QPushButton::clicked, this, [this] { FormSmeter.ToggleHistory(); });

  GroupBoxScale = new TGroupBox(QStringLiteral("Scale"), TabMeter);
  GroupBoxScale->setObjectName(QStringLiteral("GroupBoxScale"));
  // 128 + 276 = 404, so the right edge lines up with the groups above, and the button keeps the
  // 120 pixels on the left.
  GroupBoxScale->setGeometry(128, 156, 276, 49);
  EditCatScale = new QLineEdit(GroupBoxScale);
  EditCatScale->setObjectName(QStringLiteral("EditCatScale"));
  EditCatScale->setGeometry(48, 20, 120, 21);
  // A scale table needs "=" and ",", which the validator lets through; a ";" is refused because it
  // would end the value in the settings file.
  EditCatScale->setValidator(FileSafe(EditCatScale));
  EditCatScale->setToolTip(QStringLiteral("The CAT port's levels: receiver, icom, or table:RAW=DB,RAW=DB,..."));
  MakeCaption(GroupBoxScale, QStringLiteral("LabelCatScale"), QRect(8, 24, 38, 13), QStringLiteral("CAT"),
              EditCatScale);
  EditCalibrationDb = new QLineEdit(GroupBoxScale);
  EditCalibrationDb->setObjectName(QStringLiteral("EditCalibrationDb"));
  EditCalibrationDb->setGeometry(220, 20, 48, 21);
  // An optional sign, up to three digits, and a point with up to two more: "-12.5" passes, "1000"
  // and "1,5" do not. Every part is optional, so an empty field, "+" or "." passes too, and
  // whether the text is a number is settled in StoreMeterPage.
  EditCalibrationDb->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9]{0,3}(\\.[0-9]{0,2})?")), this));
  EditCalibrationDb->setToolTip(QStringLiteral("dB added to every reading: 10 for a 10 dB attenuator"));
  MakeCaption(GroupBoxScale, QStringLiteral("LabelCalibrationDb"), QRect(176, 24, 42, 13), QStringLiteral("+ dB"),
              EditCalibrationDb);
}

// The order runs down the page group by group, left column first. It is a separate list from the
// creation code, so a new control has to be entered here as well.
QList<QWidget*> TFormSetup::MeterPageTabOrder() const {
  return {ComboBoxBallistics, CheckBoxPeakHold, CheckBoxReadout, CheckBoxDarkFace, LabeledEditMeterSize,
          ButtonHistory,      EditCatScale,     EditCalibrationDb};
}

void TFormSetup::LoadMeterPage(const settings::MeterSettings& values) {
  ComboBoxBallistics->setCurrentIndex(values.FBallistics);
  CheckBoxPeakHold->setChecked(values.FPeakHold);
  CheckBoxReadout->setChecked(values.FReadout);
  CheckBoxDarkFace->setChecked(values.FDarkFace);
  LabeledEditMeterSize->setText(QString::number(values.FMeterSize));
  // Availability is asked at each load, so the button follows the window's state as of that
  // moment.
  ButtonHistory->setEnabled(FormSmeter.HistoryAvailable());
  EditCatScale->setText(values.FCatScale);
  EditCalibrationDb->setText(values.FCalibrationDb);
}

// Overwrites only this page's members of values; the rest stay as the caller passed them.
void TFormSetup::StoreMeterPage(settings::MeterSettings& values) {
  // Clamped again here because the field may still hold the focus when the values are stored, and
  // then OnExit has not run.
  const std::int32_t size = ClampField(LabeledEditMeterSize, &settings::MeterSettings::FMeterSize);
  values.FBallistics = ComboBoxBallistics->currentIndex();
  values.FPeakHold = CheckBoxPeakHold->isChecked();
  values.FReadout = CheckBoxReadout->isChecked();
  values.FDarkFace = CheckBoxDarkFace->isChecked();
  values.FMeterSize = size;
  // What does not read keeps the value there was.
  if (sources::ParseCatScale(EditCatScale->text())) values.FCatScale = EditCatScale->text().trimmed();
  // Tested apart from the scale, so one unreadable field does not hold back the other. The trimmed
  // text is stored rather than the parsed number, which keeps the form the user typed.
  if (sources::ParseCalibrationDb(EditCalibrationDb->text()))
    values.FCalibrationDb = EditCalibrationDb->text().trimmed();
}
