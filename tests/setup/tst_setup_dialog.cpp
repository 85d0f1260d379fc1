// The setup dialog on the offscreen platform: loading from the meter window,
// the numeric fields' filters and clamps, OK, Cancel, Escape and Enter, and
// the placement against the screen edges, and the font measured against the
// controls' captions.
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "setup/CaptionFit.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

// A meter shown from the settings template (white face, offsets 365 and 595,
// intervals 20 and 100, check off, port COM11) and its dialog loaded.
struct DialogFixture : MeterFixture {
  // The extra lines go after the template's own, so a test can start from a setting of its choice,
  // as scaleFields does with CatScale and CalibrationDb. They must be whole lines of the settings
  // file, each with its closing \r\n.
  explicit DialogFixture(const QByteArray& extraLines = {})
      : MeterFixture(testing::TemplateSettings() + extraLines, false) {
    // The fake machine's ports are named before the windows are made and shown. The tests that
    // choose ttyUSB0 in the selector rely on this name being there.
    Comm.Hardware = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    Create();
    // The meter comes first: the dialog fills its fields from the meter's settings, so those must
    // be in place when Setup->FormShow() runs.
    Meter->FormShow();
    Setup->FormShow();
  }
  // A receiver window with its corner there, docked to once.
  void PlaceReceiverAt(int left, int top) {
    // The title is what the meter is docked by here. The corner given becomes the origin of the
    // dialog's T= and L= text, which is the meter's position less this corner.
    Desktop.Add(QStringLiteral("Perseus"), QRect(left, top, 800, 600));
    Meter->DockToReceiver();
  }
  // Shown (not modal) and active, so that focus and keys behave as for a user.
  void ShowActive() {
    // Any test that asks for hasFocus() or sends keys by focus needs this call, since a widget has
    // focus only in the active window. A QVERIFY that fails in here returns from this helper
    // alone: the test is marked as failed, but its next lines still run.
    Setup->show();
    Setup->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Setup.get()));
  }
  TFormSetup& D() { return *Setup; }
};

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and once if
// there is none. The tests that work on a dialog build a fixture of their own, so settings, file
// and focus do not carry over from one row or test to the next.
class TestSetupDialog : public QObject {
  Q_OBJECT

 private slots:
  void infoPageFromMeter();
  void fieldsLoadedAtShow();
  void versionLabelCutAndWhole();
  void pageChangeMovesFocusAndClearsStatus();
  void rangeClampOnLeaving_data();
  void rangeClampOnLeaving();
  void noClampWhenAnotherWindowTakesFocus();
  void keyFilters_data();
  void keyFilters();
  void okStoresEveryFieldAndSaves();
  void okFallsBackOnNonNumbers();
  void scaleFields_data();
  void scaleFields();
  void okClampsTheMeterSize_data();
  void okClampsTheMeterSize();
  void okRefusesWhatALineCannotHold_data();
  void okRefusesWhatALineCannotHold();
  void cancelAndCloseBoxStoreNothing();
  void setCurrentWithNegativeOffsets();
  void setDefaultFillsWithoutStoring();
  void escapeDoesNotClose();
  void enterPressesOkUnlessOnAnotherButton_data();
  void enterPressesOkUnlessOnAnotherButton();
  void tabOrder_data();
  void tabOrder();
  void placement_data();
  void placement();
  void showPlacesAgainstTheMeter();
  void captionMeasure_data();
  void captionMeasure();
  void everyCaptionInsideItsControl();
};

// Nothing is clicked here, so this is what the constructor's FormShow() leaves: page 0 in front
// and its labels filled. The size checked, 412 by 273, is the one placement() passes on as the
// dialog's size.
void TestSetupDialog::infoPageFromMeter() {
  DialogFixture f;
  TFormSetup& d = f.D();
  QCOMPARE(d.PageControlSetup->currentIndex(), 0);
  QCOMPARE(d.LabelAcronimo->text(), QStringLiteral("Nimbrel"));
  QCOMPARE(d.LabelNome->text(), QStringLiteral("Halvorix"));
  QCOMPARE(d.LabelInizio->text(), QStringLiteral("First Version: 14/02/2010"));
  QCOMPARE(d.LabelAggiornamento->text(), QStringLiteral("Last Version: 23/02/2010"));
  QVERIFY(d.LabelProgramma->text().startsWith(QStringLiteral("Code by ")));
  QVERIFY(d.LabelGrafica->text().startsWith(QStringLiteral("Graphics by ")));
  QVERIFY(d.LabelDisclaimer->text().startsWith(QStringLiteral("Software Disclaimer:\nThe authors assume")));
  QCOMPARE(d.ImageInfo->size(), QSize(177, 98));
  QCOMPARE(d.size(), QSize(412, 273));
  QCOMPARE(d.windowTitle(), QStringLiteral("Setup"));
}

// Nearly all values differ from the template's, so a field that was not reloaded would still show
// the old value and fail.
void TestSetupDialog::fieldsLoadedAtShow() {
  DialogFixture f;
  TFormSmeter& m = *f.Meter;
  // Edit changes the settings behind a dialog that is already loaded. The fields follow only at
  // the next FormShow().
  f.Edit([](settings::MeterSettings& v) {
    v.FOrangeBackground = false;
    v.FOffsetTop = -12;
    v.FOffsetLeft = 700;
    v.FCatInterval = 33;
    v.FLockInterval = 250;
    v.FCheckPerseus = true;
    v.FComPort = QStringLiteral("ttyusb0");  // the selector matches without regard to case
    v.FToCat = QStringLiteral("224");
    v.FFromCat = QStringLiteral("$E1");
  });
  // The meter is moved after the docking, so the position read is the one set here: 385 - 20 = 365
  // and 615 - 20 = 595. The stored offsets are -12 and 700, which shows that the position text
  // comes from where the windows stand and not from the settings.
  f.PlaceReceiverAt(20, 20);
  m.SetTop(385);
  m.SetLeft(615);
  f.D().FormShow();

  TFormSetup& d = f.D();
  QCOMPARE(d.RadioGroupBackGr->ItemIndex(), 1);
  QCOMPARE(d.LabeledEditTop->text(), QStringLiteral("-12"));
  QCOMPARE(d.LabeledEditLeft->text(), QStringLiteral("700"));
  QCOMPARE(d.LabeledEditCATInterval->text(), QStringLiteral("33"));
  QCOMPARE(d.LabeledEditLockInterval->text(), QStringLiteral("250"));
  QCOMPARE(d.RadioGroupCheckPerseus->ItemIndex(), 1);
  QCOMPARE(d.ComboBoxPerseus->currentText(), QStringLiteral("ttyUSB0"));
  // Both CAT addresses come back as they were written, one decimal and one with a $ sign; loading
  // does not bring them to one form.
  QCOMPARE(d.EditToCatPer->text(), QStringLiteral("224"));
  QCOMPARE(d.EditFromCatPer->text(), QStringLiteral("$E1"));
  QCOMPARE(d.LabeledEditPosition->text(), QStringLiteral("T=365  L=595"));
  QCOMPARE(d.StatusText(), QString());
  QCOMPARE(d.StatusColour(), d.ButtonFace());

  // A port the selector does not hold: no selection.
  f.Edit([](settings::MeterSettings& v) { v.FComPort = QStringLiteral("ttyACM7"); });
  // The selector still has ttyUSB0 chosen from the first load, so -1 proves that loading drops an
  // old choice when the new port is not in the list.
  d.FormShow();
  QCOMPARE(d.ComboBoxPerseus->currentIndex(), -1);
}

// The label starts at the short form, a double click shows the whole version, and both a page
// change and a new FormShow() cut it again.
void TestSetupDialog::versionLabelCutAndWhole() {
  DialogFixture f;
  TFormSetup& d = f.D();
  QCOMPARE(d.LabelVersione->text(), QStringLiteral("Version: 1.00"));
  QTest::mouseDClick(d.LabelVersione, Qt::LeftButton);
  QCOMPARE(d.LabelVersione->text(), QStringLiteral("Version: 1.00.03"));
  d.PageControlSetup->setCurrentIndex(1);
  QCOMPARE(d.LabelVersione->text(), QStringLiteral("Version: 1.00"));
  // The handler is called directly to bring the whole version back, so that the FormShow() after
  // it has something to cut.
  d.LabelVersioneDblClick();
  d.FormShow();
  QCOMPARE(d.LabelVersione->text(), QStringLiteral("Version: 1.00"));
}

// Each page hands the focus to a control of its own when it comes to the front. A status left by
// the link check must not outlive the page change, neither its text nor its colour.
void TestSetupDialog::pageChangeMovesFocusAndClearsStatus() {
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  d.PageControlSetup->setCurrentIndex(1);
  QVERIFY(d.ComboBoxPerseus->hasFocus());

  // COM11 is the template's port. It can be opened but refuses its state, so the check ends early
  // with a status text that the page change can then clear.
  f.Comm.AddPort(QStringLiteral("COM11")).refuseState = true;
  d.ButtonTestPerseusClick();
  QCOMPARE(d.StatusText(), QStringLiteral("Error on set DCB"));
  d.PageControlSetup->setCurrentIndex(2);
  QVERIFY(d.RadioGroupBackGr->Item(1)->hasFocus());  // "White", the chosen item
  QCOMPARE(d.StatusText(), QString());
  QCOMPARE(d.StatusColour(), d.ButtonFace());

  // The dialog reopens on the page it was closed on.
  d.reject();
  d.FormShow();
  QCOMPARE(d.PageControlSetup->currentIndex(), 2);
}

// The CAT interval runs from 5 to 500 and the Lock interval from 25 to 500. A number outside is
// brought to the nearer end, while a text that does not read as a number becomes the minimum.
void TestSetupDialog::rangeClampOnLeaving_data() {
  QTest::addColumn<bool>("catField");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("left");
  QTest::newRow("CAT 3 gives 5") << true << "3"
                                 << "5";
  QTest::newRow("CAT 1000 gives 500") << true << "1000"
                                      << "500";
  QTest::newRow("CAT empty gives 5") << true << ""
                                     << "5";
  QTest::newRow("CAT 250 stays") << true << "250"
                                 << "250";
  // 0005 reads as 5, which is in range, so the text is left alone. The field is rewritten only
  // when its value has to change.
  QTest::newRow("CAT 0005 keeps its text") << true << "0005"
                                           << "0005";
  // 99999999999 is above 2147483647 and does not read as an int at all. It is therefore treated
  // like an empty field and gives 5, where 1000 reads and gives the maximum, 500.
  QTest::newRow("CAT beyond 32 bits gives 5") << true << "99999999999"
                                              << "5";
  QTest::newRow("Lock 10 gives 25") << false << "10"
                                    << "25";
  QTest::newRow("Lock 1000 gives 500") << false << "1000"
                                       << "500";
  QTest::newRow("Lock empty gives 25") << false << ""
                                       << "25";
  QTest::newRow("Lock 500 stays") << false << "500"
                                  << "500";
}

// The clamp is tied to the focus leaving the field, so the test sets the text, presses Tab and
// makes sure that the focus has gone before it reads the field again.
void TestSetupDialog::rangeClampOnLeaving() {
  QFETCH(bool, catField);
  QFETCH(QString, typed);
  QFETCH(QString, left);
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  // The interval fields are on page 2, and a widget on a hidden page cannot hold the focus, so the
  // page is changed first.
  d.PageControlSetup->setCurrentIndex(2);
  TNumericEdit* field = catField ? d.LabeledEditCATInterval : d.LabeledEditLockInterval;
  field->setFocus(Qt::TabFocusReason);
  QVERIFY(field->hasFocus());
  field->setText(typed);
  QTest::keyClick(&d, Qt::Key_Tab);  // on to the next control of the dialog
  QVERIFY(!field->hasFocus());
  QCOMPARE(field->text(), left);
}

// Losing the focus to another window is not the same as leaving the field: a half-typed 3 must
// still be there when the user comes back, and not have turned into 5.
void TestSetupDialog::noClampWhenAnotherWindowTakesFocus() {
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  d.PageControlSetup->setCurrentIndex(2);
  d.LabeledEditCATInterval->setFocus(Qt::TabFocusReason);
  d.LabeledEditCATInterval->setText(QStringLiteral("3"));
  QWidget other;
  other.show();
  other.activateWindow();
  // The focus has left the field only once the other window is active. Without the wait the text
  // would be read too early and the test would pass without proving anything.
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QCOMPARE(d.LabeledEditCATInterval->text(), QStringLiteral("3"));
}

// Every row is run on all four numeric fields of page 2. A QKeySequence holds at most four key
// combinations, which is just enough for the longest row.
void TestSetupDialog::keyFilters_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<QString>("expected");  // the field held "12", cursor at its end
  QTest::newRow("digit") << "" << QKeySequence(Qt::Key_7) << "127";
  QTest::newRow("letter") << "" << QKeySequence(Qt::Key_A) << "12";
  // The minus key is refused in the Top and Left fields as well, although offsets may be negative.
  // Negative values get there from the settings or from the Set Current button.
  QTest::newRow("minus") << "" << QKeySequence(Qt::Key_Minus) << "12";
  QTest::newRow("blank") << "" << QKeySequence(Qt::Key_Space) << "12";
  QTest::newRow("backspace") << "" << QKeySequence(Qt::Key_Backspace) << "1";
  // The editing shortcuts work; a paste keeps only the digits.
  QTest::newRow("Ctrl+V") << "99" << QKeySequence(Qt::CTRL | Qt::Key_V) << "1299";
  QTest::newRow("Shift+Insert") << "99" << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << "1299";
  // The digits are picked out one by one: 3, 4 and 5 remain of the pasted text and go in at the
  // cursor after 12, which gives 12345. The minus sign and the line break do not stop the paste.
  QTest::newRow("a paste of more than digits") << "-3 a4;\n5" << QKeySequence(Qt::CTRL | Qt::Key_V) << "12345";
  QTest::newRow("a paste of no digit") << "abc" << QKeySequence(Qt::CTRL | Qt::Key_V) << "12";
  QTest::newRow("Ctrl+A, then a digit replaces all")
      << "" << QKeySequence(Qt::CTRL | Qt::Key_A, QKeyCombination(Qt::Key_9)) << "9";
  // Ctrl+C copies 12, End drops the selection and puts the cursor behind the text, and the paste
  // then adds a second 12. Without End the paste would replace the selection and leave 12.
  QTest::newRow("Ctrl+A, Ctrl+C, End, Ctrl+V")
      << "" << QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_C, QKeyCombination(Qt::Key_End), Qt::CTRL | Qt::Key_V)
      << "1212";
  // An empty field is allowed while editing. The minimum comes in only when the field is left or
  // OK is pressed.
  QTest::newRow("Ctrl+X of all") << "" << QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_X) << "";
  QTest::newRow("Ctrl+Z after a digit") << "" << QKeySequence(QKeyCombination(Qt::Key_3), Qt::CTRL | Qt::Key_Z)
                                        << "12";
  QTest::newRow("another Ctrl+letter") << "" << QKeySequence(Qt::CTRL | Qt::Key_B) << "12";
  QTest::newRow("Home then Delete") << ""
                                    << QKeySequence(QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::Key_Delete))
                                    << "2";
}

// One dialog serves all four fields, so text, clipboard and cursor are set again for each of them.
void TestSetupDialog::keyFilters() {
  QFETCH(QString, clipboard);
  QFETCH(QKeySequence, keys);
  QFETCH(QString, expected);
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  d.PageControlSetup->setCurrentIndex(2);
  for (TNumericEdit* field :
       {d.LabeledEditTop, d.LabeledEditLeft, d.LabeledEditCATInterval, d.LabeledEditLockInterval}) {
    // Set inside the loop because the rows with Ctrl+C and Ctrl+X change the clipboard, and the
    // next field would otherwise start with their text.
    QApplication::clipboard()->setText(clipboard);
    field->setText(QStringLiteral("12"));
    field->setFocus(Qt::TabFocusReason);
    // Focus that arrives by Tab selects the whole text. end(false) drops that selection, so that a
    // 7 is added to give 127 instead of replacing the text.
    field->end(false);
    QTest::keySequence(field, keys);
    // Compared before the focus goes to the next field, since leaving an interval field clamps it:
    // the 1 that Backspace leaves in CAT Interval would turn into 5.
    QCOMPARE(field->text(), expected);
  }
  QCOMPARE(d.LabeledEditTop->contextMenuPolicy(), Qt::NoContextMenu);
}

// Each field gets a value other than the template's, and the result is then followed to three
// places: the meter's settings, the face on show and the saved file.
void TestSetupDialog::okStoresEveryFieldAndSaves() {
  DialogFixture f;
  TFormSetup& d = f.D();
  d.RadioGroupBackGr->SetItemIndex(0);
  d.LabeledEditTop->setText(QStringLiteral("400"));
  d.LabeledEditLeft->setText(QStringLiteral("612"));
  d.LabeledEditCATInterval->setText(QStringLiteral("40"));
  d.LabeledEditLockInterval->setText(QStringLiteral("300"));
  d.RadioGroupCheckPerseus->SetItemIndex(1);
  d.ComboBoxPerseus->setCurrentIndex(d.ComboBoxPerseus->findText(QStringLiteral("ttyUSB0")));
  d.ButtonOk->click();

  TFormSmeter& m = *f.Meter;
  QCOMPARE(d.result(), int(QDialog::Accepted));
  QCOMPARE(m.Settings().FOrangeBackground, true);
  QVERIFY(!m.ImageSfondoAmbra->isHidden());  // the new face shows at once
  QVERIFY(m.ImageSfondoBianco->isHidden());
  QCOMPARE(m.Settings().FOffsetTop, 400);
  QCOMPARE(m.Settings().FOffsetLeft, 612);
  QCOMPARE(m.Settings().FCatInterval, 40);
  QCOMPARE(m.Settings().FLockInterval, 300);
  QCOMPARE(m.Settings().FCheckPerseus, true);
  QCOMPARE(m.Settings().FComPort, QStringLiteral("ttyUSB0"));
  // The test did not touch the two CAT addresses, so OK must write them back as they were loaded.
  QCOMPARE(m.Settings().FToCat, QStringLiteral("$E0"));
  QCOMPARE(m.Settings().FFromCat, QStringLiteral("$E1"));

  // The file is read straight after OK, so the saving cannot wait until the program ends. Mind the
  // background: the orange face is true in the settings but ColorBackground=0 in the file.
  const QByteArray saved = f.ReadFile(testing::kConfigFile);
  for (const char* line : {"ComCat1=ttyUSB0;", "ToCat1=$E0;", "FromCat1=$E1;", "ColorBackground=0;", "OffsetTop=400;",
                           "OffsetLeft=612;", "TimerInterval=40;", "TimerLock=300;", "CheckPerseus=1;"})
    QVERIFY2(saved.contains(line), line);
}

// The Meter page's scale and offset: shown from the file, saved on OK when
// they read, the values there were kept when they do not.
void TestSetupDialog::scaleFields_data() {
  // The expected bytes hold both lines with the \r\n between them, so the rows also fix that
  // CalibrationDb directly follows CatScale in the file.
  QTest::addColumn<QString>("scale");   // typed
  QTest::addColumn<QString>("offset");
  QTest::addColumn<QByteArray>("saved");
  QTest::newRow("a table and a decimal") << "table:0=-54,255=60" << "3.5"
                                         << QByteArray("CatScale=table:0=-54,255=60;\r\nCalibrationDb=3.5;");
  // The blanks around the word are dropped before it is read and saved.
  QTest::newRow("the receiver's, no offset") << " receiver " << "0" << QByteArray("CatScale=receiver;\r\nCalibrationDb=0;");
  // Neither text can be used, and each field keeps its own earlier value, icom and -6. OK is not
  // refused for that, unlike in okRefusesWhatALineCannotHold.
  QTest::newRow("neither reads") << "yaesu" << "-" << QByteArray("CatScale=icom;\r\nCalibrationDb=-6;");
  QTest::newRow("a table falling, an offset beyond 100") << "table:10=0,5=3" << "150"
                                                          << QByteArray("CatScale=icom;\r\nCalibrationDb=-6;");
}

// The fixture starts with icom and -6, which the last two rows expect to find again. Both are
// checked in the fields first, so a row cannot pass on values that were never loaded.
void TestSetupDialog::scaleFields() {
  QFETCH(QString, scale);
  QFETCH(QString, offset);
  QFETCH(QByteArray, saved);
  DialogFixture f("CatScale=icom;\r\nCalibrationDb=-6;\r\n");
  TFormSetup& d = f.D();
  QCOMPARE(d.EditCatScale->text(), QStringLiteral("icom"));
  QCOMPARE(d.EditCalibrationDb->text(), QStringLiteral("-6"));
  d.EditCatScale->setText(scale);
  d.EditCalibrationDb->setText(offset);
  d.ButtonOk->click();
  QVERIFY2(f.ReadFile(testing::kConfigFile).contains(saved), f.ReadFile(testing::kConfigFile).constData());
}

void TestSetupDialog::okFallsBackOnNonNumbers() {
  // The offsets take their defaults; the interval fields, clamped on OK as on
  // leaving, their minimum.
  DialogFixture f;
  TFormSetup& d = f.D();
  for (TNumericEdit* field : {d.LabeledEditTop, d.LabeledEditLeft, d.LabeledEditCATInterval, d.LabeledEditLockInterval})
    field->clear();
  // Top holds a number too big for an int and Left is empty; both count as not readable and give
  // the defaults 365 and 595.
  d.LabeledEditTop->setText(QStringLiteral("99999999999"));
  d.ButtonOkClick();
  QCOMPARE(f.Meter->Settings().FOffsetTop, 365);
  QCOMPARE(f.Meter->Settings().FOffsetLeft, 595);
  QCOMPARE(f.Meter->Settings().FCatInterval, 5);
  QCOMPARE(f.Meter->Settings().FLockInterval, 25);

  // Now the texts do read but lie outside the range: 2 goes up to 5, and 7000 comes down to 500.
  d.LabeledEditCATInterval->setText(QStringLiteral("2"));
  d.LabeledEditLockInterval->setText(QStringLiteral("7000"));
  d.ButtonOkClick();
  QCOMPARE(f.Meter->Settings().FCatInterval, 5);
  QCOMPARE(f.Meter->Settings().FLockInterval, 500);
}

// The size is a percentage of the meter's normal width and runs from 100 to 300. Empty counts as
// not readable and gives the minimum, as in the interval fields.
void TestSetupDialog::okClampsTheMeterSize_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("size");
  QTest::newRow("above the range") << "1000" << 300;
  QTest::newRow("below the range") << "50" << 100;
  QTest::newRow("empty: the least") << "" << 100;
  QTest::newRow("in the range") << "200" << 200;
}

// Enter pressed while the focus is still in the size field, so that the field
// was never left: OK itself brings the size into its range before the meter
// takes it and before it is saved.
void TestSetupDialog::okClampsTheMeterSize() {
  QFETCH(QString, typed);
  QFETCH(int, size);
  // The file starts at 100, the same as the result of two of the rows; the rows giving 300 and 200
  // are the ones that show the new size being stored.
  DialogFixture f("MeterSize=100;\r\n");
  f.ShowActive();
  TFormSetup& d = f.D();
  d.PageControlSetup->setCurrentIndex(d.PageControlSetup->indexOf(d.TabMeter));
  d.LabeledEditMeterSize->setFocus(Qt::TabFocusReason);
  d.LabeledEditMeterSize->clear();
  // Typed key by key, so the text passes through the field's filter as a user's would. For the
  // empty row nothing is typed and the field stays cleared.
  QTest::keyClicks(d.LabeledEditMeterSize, typed);
  QTest::keyClick(d.LabeledEditMeterSize, Qt::Key_Return);
  QCOMPARE(d.result(), int(QDialog::Accepted));
  // The setting keeps the size that was asked for even if the window cannot reach it. With a
  // normal width of 353, size 300 asks for 1059 pixels and is cut to the screen, while 200 asks
  // for 706 and fits into 800.
  QCOMPARE(f.Meter->Settings().FMeterSize, size);
  // Never wider than its screen (the offscreen one is 800 pixels wide).
  QCOMPARE(f.Meter->width(), std::min(TFormSmeter::kWidth * size / 100, f.Meter->screen()->availableGeometry().width()));
  // The line break in front and the semicolon behind make this match a whole line, so a longer key
  // ending in MeterSize or a longer number would not do.
  QVERIFY(f.ReadFile(testing::kConfigFile).contains("\r\nMeterSize=" + QByteArray::number(size) + ";\r\n"));
}

// Three fields with four characters each give twelve rows. A semicolon ends a value in the
// settings file and a line break ends its line, so such a text would not come back as it was
// typed.
void TestSetupDialog::okRefusesWhatALineCannotHold_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("value");
  for (const char* field : {"port", "to", "from"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 with LF").arg(field))) << field << QStringLiteral("com\n5");
    QTest::newRow(qPrintable(QStringLiteral("%1 with CR").arg(field))) << field << QStringLiteral("com\r5");
    // The NUL is added as a QChar and the 5 follows it, so the string is five characters long and
    // does not stop at the NUL.
    QTest::newRow(qPrintable(QStringLiteral("%1 with NUL").arg(field))) << field << QStringLiteral("com") + QChar(u'\0') + "5";
    QTest::newRow(qPrintable(QStringLiteral("%1 with ;").arg(field))) << field << QStringLiteral("com;5");
  }
}

// A value the file could not hold as typed: OK says so, stores and saves
// nothing, and the dialog stays.
void TestSetupDialog::okRefusesWhatALineCannotHold() {
  QFETCH(QString, field);
  QFETCH(QString, value);
  DialogFixture f;
  TFormSetup& d = f.D();
  // Settings and file are both kept from before, so that the comparison at the end covers every
  // setting and every byte and not just the field that was refused.
  const settings::MeterSettings before = f.Meter->Settings();
  const QByteArray file = f.ReadFile(testing::kConfigFile);
  // A valid change beside the bad one: a single value that cannot be saved must hold back the
  // others too, so 400 must not reach the meter either.
  d.LabeledEditTop->setText(QStringLiteral("400"));
  if (field == "port") {  // a link of that name in the runtime folder, listed
    d.ComboBoxPerseus->addItem(value);
    d.ComboBoxPerseus->setCurrentIndex(d.ComboBoxPerseus->count() - 1);
  }
  if (field == "to") d.EditToCatPer->setText(value);
  if (field == "from") d.EditFromCatPer->setText(value);
  d.ButtonOk->click();
  QCOMPARE(f.Errors.size(), 1);
  QVERIFY2(f.Errors.first().contains(QStringLiteral("not saved")), qPrintable(f.Errors.first()));
  QVERIFY(d.result() != int(QDialog::Accepted));
  QCOMPARE(f.Meter->Settings(), before);
  QCOMPARE(f.ReadFile(testing::kConfigFile), file);
}

// Cancel and the window's close box have to behave alike. The fixture is made anew for each, so
// the second round does not start from what the first one left.
void TestSetupDialog::cancelAndCloseBoxStoreNothing() {
  for (const bool closeBox : {false, true}) {
    DialogFixture f;
    f.ShowActive();
    TFormSetup& d = f.D();
    // Taken before the edits, so the comparison at the end would show any write to the file, even
    // one of unchanged values in another form.
    const QByteArray before = f.ReadFile(testing::kConfigFile);
    d.RadioGroupBackGr->SetItemIndex(0);
    d.ButtonDefaultClick();
    d.LabeledEditTop->setText(QStringLiteral("1"));
    d.LabeledEditCATInterval->setText(QStringLiteral("77"));
    d.RadioGroupCheckPerseus->SetItemIndex(1);
    d.ComboBoxPerseus->setCurrentIndex(0);
    if (closeBox)
      d.close();
    else
      d.ButtonCancel->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    TFormSmeter& m = *f.Meter;
    QCOMPARE(m.Settings().FOrangeBackground, false);
    QVERIFY(m.ImageSfondoAmbra->isHidden());
    QCOMPARE(m.Settings().FOffsetTop, 365);
    QCOMPARE(m.Settings().FCatInterval, 20);
    QCOMPARE(m.Settings().FCheckPerseus, false);
    QCOMPARE(m.Settings().FComPort, QStringLiteral("COM11"));
    QCOMPARE(f.ReadFile(testing::kConfigFile), before);
    // The next show reloads from the meter.
    d.FormShow();
    // The 1 typed into the Top field is gone, because showing the dialog loads every field from
    // the meter again and keeps nothing of a cancelled edit.
    QCOMPARE(d.LabeledEditTop->text(), QStringLiteral("365"));
    QCOMPARE(d.ComboBoxPerseus->currentText(), QStringLiteral("COM11"));
  }
}

// The meter stands above and to the left of the receiver's corner: 120 - 300 = -180 and 450 - 500
// = -50. Set Current puts these in the fields in spite of the key filter, and OK stores them as
// they are, since offsets are not clamped.
void TestSetupDialog::setCurrentWithNegativeOffsets() {
  DialogFixture f;
  TFormSmeter& m = *f.Meter;
  f.PlaceReceiverAt(500, 300);
  m.SetTop(120);
  m.SetLeft(450);
  TFormSetup& d = f.D();
  d.FormShow();
  QCOMPARE(d.LabeledEditPosition->text(), QStringLiteral("T=-180  L=-50"));
  d.ButtonPosition->click();
  QCOMPARE(d.LabeledEditTop->text(), QStringLiteral("-180"));
  QCOMPARE(d.LabeledEditLeft->text(), QStringLiteral("-50"));
  QCOMPARE(m.Settings().FOffsetTop, 365);  // nothing stored yet
  d.ButtonOk->click();
  QCOMPARE(m.Settings().FOffsetTop, -180);
  QCOMPARE(m.Settings().FOffsetLeft, -50);
}

// Set Default changes the two offset fields only on the screen; the stored 10 and 20 stay until
// OK.
void TestSetupDialog::setDefaultFillsWithoutStoring() {
  DialogFixture f;
  f.Edit([](settings::MeterSettings& v) {
    v.FOffsetTop = 10;
    v.FOffsetLeft = 20;
  });
  TFormSetup& d = f.D();
  // Loads 10 and 20 into the fields first. Without it they would still show 365 and 595 from the
  // fixture, and the click would prove nothing.
  d.FormShow();
  d.ButtonDefault->click();
  QCOMPARE(d.LabeledEditTop->text(), QStringLiteral("365"));
  QCOMPARE(d.LabeledEditLeft->text(), QStringLiteral("595"));
  QCOMPARE(f.Meter->Settings().FOffsetTop, 10);
  QCOMPARE(f.Meter->Settings().FOffsetLeft, 20);
}

// A QDialog closes as rejected on Escape by default, so the dialog has to stop the key itself,
// whether a button or a text field has the focus.
void TestSetupDialog::escapeDoesNotClose() {
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  // -1 is neither Accepted (1) nor Rejected (0), so a result that is still -1 means the dialog was
  // not ended either way.
  d.setResult(-1);
  for (QWidget* focus : {static_cast<QWidget*>(d.ButtonOk), static_cast<QWidget*>(d.ButtonCancel)}) {
    focus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), -1);
  }
  d.PageControlSetup->setCurrentIndex(2);
  d.LabeledEditTop->setFocus(Qt::TabFocusReason);
  QTest::keyClick(d.LabeledEditTop, Qt::Key_Escape);
  QVERIFY(d.isVisible());
}

// The focus column holds object names, which the test looks up with findChild. A result of -1
// means that the dialog stays open.
void TestSetupDialog::enterPressesOkUnlessOnAnotherButton_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("result");
  QTest::addColumn<bool>("stored");
  QTest::newRow("in the Top field") << "LabeledEditTop" << int(QDialog::Accepted) << true;
  QTest::newRow("in the CAT Interval field") << "LabeledEditCATInterval" << int(QDialog::Accepted) << true;
  QTest::newRow("on a radio item") << "RadioGroupCheckPerseus" << int(QDialog::Accepted) << true;
  QTest::newRow("on OK") << "ButtonOk" << int(QDialog::Accepted) << true;
  QTest::newRow("on Cancel") << "ButtonCancel" << int(QDialog::Rejected) << false;
  // Enter presses Set Default itself: the offset fields are filled, the 111 in the Top field is
  // lost, and nothing is stored.
  QTest::newRow("on Set Default") << "ButtonDefault" << -1 << false;
}

// The 111 in the Top field is the mark that tells whether OK has stored the fields, and -1 as the
// starting result tells whether the dialog was ended at all.
void TestSetupDialog::enterPressesOkUnlessOnAnotherButton() {
  QFETCH(QString, focus);
  QFETCH(int, result);
  QFETCH(bool, stored);
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  d.setResult(-1);
  d.PageControlSetup->setCurrentIndex(2);
  d.LabeledEditTop->setText(QStringLiteral("111"));
  // Out of range on purpose. In the row where this field has the focus it is never left, so the 5
  // expected at the end can only come from the clamp in OK.
  d.LabeledEditCATInterval->setText(QStringLiteral("1"));
  QWidget* target = d.findChild<QWidget*>(focus);
  QVERIFY(target);
  // A radio group passes the focus on to one of its items, so it is asked through its own
  // SetFocus().
  if (auto* group = qobject_cast<TRadioGroup*>(target))
    group->SetFocus();
  else
    target->setFocus(Qt::TabFocusReason);
  // The key goes to the widget that really holds the focus, which for a radio group is the item
  // and not the group that was looked up.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(d.result(), result);
  QCOMPARE(f.Meter->Settings().FOffsetTop == 111, stored);
  if (stored) QCOMPARE(f.Meter->Settings().FCatInterval, 5);
}

// Each list begins and ends with the OK button, which proves that the order closes into a ring.
// White and Off stand for their whole groups, since Tab stops only at the chosen item.
void TestSetupDialog::tabOrder_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<QStringList>("order");  // from OK, one Tab each; radio groups by their chosen item
  QTest::newRow("Info") << 0 << QStringList{"ButtonOk", "ButtonCancel", "PageControlSetup", "ButtonOk"};
  QTest::newRow("CAT") << 1 << QStringList{"ButtonOk",        "ButtonCancel",      "PageControlSetup",
                                           "ComboBoxPerseus", "ButtonTestPerseus", "ButtonOk"};
  QTest::newRow("System") << 2
                          << QStringList{"ButtonOk",
                                         "ButtonCancel",
                                         "PageControlSetup",
                                         "White",
                                         "LabeledEditTop",
                                         "LabeledEditLeft",
                                         "ButtonDefault",
                                         "ButtonPosition",
                                         "LabeledEditCATInterval",
                                         "LabeledEditLockInterval",
                                         "Off",
                                         "ButtonOk"};
}

void TestSetupDialog::tabOrder() {
  QFETCH(int, page);
  QFETCH(QStringList, order);
  DialogFixture f;
  f.ShowActive();
  TFormSetup& d = f.D();
  d.PageControlSetup->setCurrentIndex(page);
  d.ButtonOk->setFocus(Qt::TabFocusReason);
  QStringList seen;
  // The focus is noted first and Tab pressed after, so entry 0 is the starting point. An extra
  // stop anywhere shifts the rest of the list and shows up in the comparison.
  for (int i = 0; i < order.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The tab bar stands for the page control; a radio item by its caption.
    if (focus->parentWidget() == d.PageControlSetup)
      seen << d.PageControlSetup->objectName();
    else if (auto* radio = qobject_cast<QRadioButton*>(focus))
      seen << radio->text();
    else
      seen << focus->objectName();
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  QCOMPARE(seen, order);
}

// The dialog is centred on the meter from side to side and level with its top, then moved back
// only from the right and bottom edges. For the first row, 353 - 412 = -59, half of it is -29 and
// not -30, and 300 - 29 = 271.
void TestSetupDialog::placement_data() {
  QTest::addColumn<QRect>("meter");
  QTest::addColumn<QSize>("screen");
  QTest::addColumn<QPoint>("place");
  const QSize screen(1024, 768);
  // The dialog is 412 wide, 59 more than the meter: half of -59 is -29.
  QTest::newRow("centred, truncating toward zero") << QRect(300, 200, 353, 196) << screen << QPoint(271, 200);
  // 700 - 29 = 671 would run past the right edge, as the furthest left side that fits is 1024 -
  // 412 = 612.
  QTest::newRow("meets the right edge") << QRect(700, 200, 353, 196) << screen << QPoint(612, 200);
  // The lowest top that fits is 768 - 273 = 495, so 600 is pulled up to it while the left side
  // stays at 271.
  QTest::newRow("meets the bottom edge") << QRect(300, 600, 353, 196) << screen << QPoint(271, 495);
  QTest::newRow("meets the bottom right corner") << QRect(900, 700, 353, 196) << screen << QPoint(612, 495);
  QTest::newRow("left edge: not pulled back") << QRect(0, 200, 353, 196) << screen << QPoint(-29, 200);
  QTest::newRow("above the top: not pulled back") << QRect(300, -40, 353, 196) << screen << QPoint(271, -40);
  // 641 - 29 = 612 is exactly the limit, so nothing is moved; one pixel more to the right and the
  // edge would take over.
  QTest::newRow("just fits at the right") << QRect(641, 0, 353, 196) << screen << QPoint(612, 0);
}

// Placement is worked out from three values alone, so no dialog is needed and the screen can have
// a size the test platform does not offer.
void TestSetupDialog::placement() {
  QFETCH(QRect, meter);
  QFETCH(QSize, screen);
  QFETCH(QPoint, place);
  QCOMPARE(setup::Placement(meter, QSize(412, 273), screen), place);
}

// The same rules with real windows. The expected values use frameGeometry(), because it is the
// outer frame and not just the dialog's contents that has to stay on the screen.
void TestSetupDialog::showPlacesAgainstTheMeter() {
  DialogFixture f;
  const QSize screen = QGuiApplication::primaryScreen()->size();
  f.Meter->move(screen.width() - 100, screen.height() - 50);
  f.D().FormShow();
  QCOMPARE(f.D().frameGeometry().topLeft(),
           QPoint(screen.width() - f.D().frameGeometry().width(), screen.height() - f.D().frameGeometry().height()));
  // At the left edge the result may be negative and is kept. Integer division drops the fraction
  // toward zero, so a frame 412 wide gives -29.
  f.Meter->move(0, 10);
  f.D().FormShow();
  QCOMPARE(f.D().frameGeometry().topLeft(), QPoint((353 - f.D().frameGeometry().width()) / 2, 10));
}

// Each kind of control loses room in its own way, to a bevel, an indicator or a frame, so every
// kind has a row in which the caption does not fit. These sizes go with the 11-pixel font set in
// the test.
void TestSetupDialog::captionMeasure_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("fits");
  // A caption as wide as its control, less a little or plus a little.
  QTest::newRow("label, room to spare") << "label" << QSize(200, 30) << "From Cat" << true;
  QTest::newRow("label, too narrow") << "label" << QSize(20, 30) << "From Cat" << false;
  QTest::newRow("label, too low for the descender") << "label" << QSize(200, 8) << "Serial port" << false;
  QTest::newRow("button, room to spare") << "button" << QSize(200, 30) << "Set Default" << true;
  QTest::newRow("button, text inside the bevel only") << "button" << QSize(40, 30) << "Set Default" << false;
  QTest::newRow("radio, the indicator takes room") << "radio" << QSize(30, 20) << "Orange" << false;
  QTest::newRow("group, caption beyond the frame") << "group" << QSize(40, 60) << "S-meter Display Color" << false;
  QTest::newRow("group, room to spare") << "group" << QSize(300, 60) << "Offset" << true;
}

void TestSetupDialog::captionMeasure() {
  QFETCH(QString, kind);
  QFETCH(QSize, size);
  QFETCH(QString, text);
  QFETCH(bool, fits);
  QWidget root;
  // The face and a size in pixels are fixed here, so that the width of a caption does not change
  // with the desktop's font or the screen's resolution. The controls take the font from root as
  // its children.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  root.setFont(font);
  QWidget* control = nullptr;
  if (kind == QLatin1String("label")) control = new QLabel(text, &root);
  if (kind == QLatin1String("button")) control = new QPushButton(text, &root);
  if (kind == QLatin1String("radio")) control = new QRadioButton(text, &root);
  if (kind == QLatin1String("group")) control = new QGroupBox(text, &root);
  // Still null if a row names an unknown kind, so a misspelt row fails here instead of crashing
  // below.
  QVERIFY(control);
  control->setObjectName(QStringLiteral("control"));
  control->setGeometry(QRect(QPoint(0, 0), size));
  // The result is a list of the captions that do not fit, so an empty list means that all is well.
  // The root is never shown: the measure works from geometry and font alone.
  QCOMPARE(setup::CaptionsOutside(&root).isEmpty(), fits);
}

// Here the measure tried out in captionMeasure() is turned on the real dialog with the font it has
// chosen for itself. If a longer caption or a smaller control breaks the fit, the failure message
// lists what sticks out.
void TestSetupDialog::everyCaptionInsideItsControl() {
  DialogFixture f;
  TFormSetup& d = f.D();
  const QStringList outside = setup::CaptionsOutside(&d);
  QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
  // A face the system has, at one of the sizes tried; the titles two larger, bold.
  const QFontInfo chosen(d.font());
  QVERIFY2(setup::DialogFontFamilies().contains(chosen.family(), Qt::CaseInsensitive),
           qPrintable(chosen.family()));
  // pixelSize() is -1 for a font set in points, so this also requires the dialog to set its font
  // in pixels.
  QVERIFY(setup::DialogFontSizes().contains(d.font().pixelSize()));
  QCOMPARE(d.LabelVersione->font().pixelSize(), d.font().pixelSize() + 2);
  QVERIFY(d.LabelVersione->font().bold());
  // The face depends on what is installed, so the log records the one that this run was measured
  // with.
  qInfo("dialog font: %s %d px", qPrintable(chosen.family()), d.font().pixelSize());
}

// Supplies main(), which makes the application object before the tests run. The .moc file has to
// be included after it because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(TestSetupDialog)
#include "tst_setup_dialog.moc"
