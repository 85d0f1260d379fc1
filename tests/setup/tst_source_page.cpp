// The setup dialog's Source page: the fields from the settings at each show,
// the usual port when a server is chosen, OK writing the three settings into
// the file's lines (an unreadable LevelSource kept as written), the fields
// refusing what the file cannot hold, and the link check against a server on
// loopback: a level, an error report, no server, a source that does not read.
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "tests/support/LineServer.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

const QByteArray kSourceLines = "LevelSource=rigctld:127.0.0.1:4532;\r\nReceiverTitle=Perseus;\r\nGqrxS9Dbfs=-60;\r\n";

// A meter shown from settings with the three lines, its dialog loaded; the
// check's sleeps are slept, so that the server's replies can come.
struct PageFixture : MeterFixture {
  explicit PageFixture(const QByteArray& lines = kSourceLines) : MeterFixture(testing::TemplateSettings() + lines) {
    OnSleep = [](int ms) { QTest::qWait(ms); };
    Meter->FormShow();
    Setup->FormShow();
  }
  TFormSetup& D() { return *Setup; }
  void Choose(int item) { D().RadioGroupSource->Item(item)->click(); }
};

}  // namespace

class TestSourcePage : public QObject {
  Q_OBJECT

 private slots:
  void fieldsFromTheSettings();
  void okWritesTheThreeSettings();
  void unreadableSourceIsKept();
  void fieldsRefuseWhatTheFileCannotHold();
  void check_data();
  void check();
};

void TestSourcePage::fieldsFromTheSettings() {
  PageFixture f(
      "LevelSource=gqrx:[::1]:7356;\r\nReceiverTitle=Gqrx*;\r\nGqrxS9Dbfs=-72;\r\n");
  QCOMPARE(f.D().RadioGroupSource->ItemIndex(), 2);
  QCOMPARE(f.D().EditSourceHost->text(), QStringLiteral("::1"));
  QCOMPARE(f.D().EditSourcePort->text(), QStringLiteral("7356"));
  QCOMPARE(f.D().EditReceiverTitle->text(), QStringLiteral("Gqrx*"));
  QCOMPARE(f.D().EditGqrxS9Dbfs->text(), QStringLiteral("-72"));
  QCOMPARE(f.D().PageControlSetup->tabText(3), QStringLiteral("Source"));
}

void TestSourcePage::okWritesTheThreeSettings() {
  PageFixture f;
  f.Choose(2);  // Gqrx: its own port replaces rigctld's
  QCOMPARE(f.D().EditSourcePort->text(), QStringLiteral("7356"));
  f.D().EditReceiverTitle->setText(QStringLiteral("Gqrx 2.17*"));
  f.D().EditGqrxS9Dbfs->setText(QStringLiteral("-80.5"));
  f.D().ButtonOkClick();
  const settings::MeterSettings& v = f.Meter->Settings();
  QCOMPARE(v.FLevelSource, QStringLiteral("gqrx:127.0.0.1:7356"));
  QCOMPARE(v.FReceiverTitle, QStringLiteral("Gqrx 2.17*"));
  QCOMPARE(v.FGqrxS9Dbfs, QStringLiteral("-80.5"));
  const QByteArray file = f.ReadFile(testing::kConfigFile);
  QVERIFY(file.contains("\r\nLevelSource=gqrx:127.0.0.1:7356;\r\nReceiverTitle=Gqrx 2.17*;\r\nGqrxS9Dbfs=-80.5;\r\n"));

  // Back to the CAT port; an S9 out of Gqrx's range keeps the one there was.
  f.Setup->FormShow();
  f.Choose(0);
  f.D().EditGqrxS9Dbfs->setText(QStringLiteral("-999"));
  f.D().ButtonOkClick();
  QCOMPARE(f.Meter->Settings().FLevelSource, QStringLiteral("CAT"));
  QCOMPARE(f.Meter->Settings().FGqrxS9Dbfs, QStringLiteral("-80.5"));
}

void TestSourcePage::unreadableSourceIsKept() {
  PageFixture f("LevelSource=rigctld:no port;\r\n");
  QCOMPARE(f.D().RadioGroupSource->ItemIndex(), -1);
  f.D().ButtonOkClick();
  QCOMPARE(f.Meter->Settings().FLevelSource, QStringLiteral("rigctld:no port"));
  QVERIFY(f.ReadFile(testing::kConfigFile).contains("LevelSource=rigctld:no port;"));
  // A file without the lines gets none from OK.
  PageFixture plain(QByteArray{});
  plain.Choose(1);
  plain.D().ButtonOkClick();
  QCOMPARE(plain.Meter->Settings().FLevelSource, QStringLiteral("rigctld:127.0.0.1:4532"));
  QCOMPARE(plain.ReadFile(testing::kConfigFile), testing::TemplateSettings());
}

void TestSourcePage::fieldsRefuseWhatTheFileCannotHold() {
  PageFixture f;
  for (QLineEdit* field : {f.D().EditReceiverTitle, f.D().EditSourceHost}) {
    field->clear();
    QTest::keyClicks(field, QStringLiteral("a;b"));
    QCOMPARE(field->text(), QStringLiteral("ab"));
  }
  f.D().EditGqrxS9Dbfs->clear();
  QTest::keyClicks(f.D().EditGqrxS9Dbfs, QStringLiteral("-6x0"));
  QCOMPARE(f.D().EditGqrxS9Dbfs->text(), QStringLiteral("-60"));
}

void TestSourcePage::check_data() {
  QTest::addColumn<QByteArray>("reply");  // empty: no server listens
  QTest::addColumn<QString>("host");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("box");
  QTest::newRow("a level") << QByteArray("-12\n") << "127.0.0.1" << " - Ok" << QString();
  QTest::newRow("an error report") << QByteArray("RPRT -11\n") << "127.0.0.1" << "Error" << QString();
  QTest::newRow("no server") << QByteArray() << "127.0.0.1" << "Error" << QString();
  QTest::newRow("a host that does not read") << QByteArray("0\n") << "no host" << QString()
                                             << "LevelSource \"rigctld:no host:%1\": \"no host\" is not a host "
                                                "name or address";
}

void TestSourcePage::check() {
  QFETCH(QByteArray, reply);
  QFETCH(QString, host);
  QFETCH(QString, status);
  QFETCH(QString, box);
  testing::LineServer server(reply.isEmpty() ? QByteArray("0\n") : reply);
  const quint16 port = server.Port();
  if (reply.isEmpty()) server.Close();
  PageFixture f;
  f.D().EditSourceHost->setText(host);
  f.D().EditSourcePort->setText(QString::number(port));
  f.D().ButtonTestSourceClick();
  QCOMPARE(f.Errors, box.isEmpty() ? QStringList{} : QStringList{box.arg(port)});
  if (status.startsWith(' ')) {
    QVERIFY2(f.D().StatusText().endsWith(status), qPrintable(f.D().StatusText()));
    QCOMPARE(f.D().StatusColour(), QColor(0, 255, 0));
  } else {
    QCOMPARE(f.D().StatusText(), status);
  }
  QVERIFY(f.D().ButtonTestSource->isEnabled());
}

QTEST_MAIN(TestSourcePage)
#include "tst_source_page.moc"
