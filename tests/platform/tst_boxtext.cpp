// What the error boxes show of their text: over-long lines, such as a port
// name of thousands of characters, elided in the middle, so that the box
// fits the screen and its OK button stays in reach.
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include "platform/app/Application.h"
#include "platform/app/BoxText.h"

using platform::kBoxLineLimit;

namespace {

// A line of n characters: its first is "<", its last ">", the others "m".
QString Line(qsizetype n) { return u'<' + QString(n - 2, u'm') + u'>'; }

const QString kOpenFailed = QStringLiteral("Impossible to open serial port: ");

}  // namespace

class TestBoxText : public QObject {
  Q_OBJECT

 private slots:
  void boxText_data();
  void boxText();
  void longPortNameFitsTheScreen();
};

void TestBoxText::boxText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  const QString elided = u'<' + QString(147, u'm') + QStringLiteral("...") + QString(148, u'm') + u'>';
  QTest::newRow("short text") << "File ConfigSmeter.txt not saved." << "File ConfigSmeter.txt not saved.";
  QTest::newRow("a line at the limit") << Line(kBoxLineLimit) << Line(kBoxLineLimit);
  QTest::newRow("one past the limit") << Line(kBoxLineLimit + 1) << elided;
  QTest::newRow("far past the limit") << Line(300000) << elided;
  QTest::newRow("each line on its own") << "short\n\r" + Line(5000) + "\r\nshort" << "short\n\r" + elided + "\r\nshort";
  const QString pair = QStringLiteral("\U0001F4E1");  // two UTF-16 units
  QTest::newRow("a character of two units at the cut") << QString(147, u'a') + pair + QString(400, u'b')
                                                       << QString(147, u'a') + "..." + QString(149, u'b');
}

void TestBoxText::boxText() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(platform::BoxText(text), shown);
}

// The open failure's box for a port name of 20000 characters: what is
// recorded is what the box shows, and a box of it fits the screen.
void TestBoxText::longPortNameFitsTheScreen() {
  platform::TApplication application;
  QStringList boxes;
  application.RecordErrorBoxes([&](const QString& text) { boxes << text; });
  const QString text = kOpenFailed + QString(20000, u'x') + "\n\r";
  application.ErrorBox(text);
  QCOMPARE(boxes.size(), 1);
  QVERIFY(boxes.first().startsWith(kOpenFailed + "xxx"));
  QVERIFY(boxes.first().endsWith("xxx\n\r"));
  QVERIFY(boxes.first().size() <= kBoxLineLimit + 2);
  // Laid out as shown: a box of the whole name is several screens tall.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), boxes.first(), QMessageBox::Ok);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QVERIFY(box.frameGeometry().height() < QGuiApplication::primaryScreen()->availableGeometry().height());
}

QTEST_MAIN(TestBoxText)
#include "tst_boxtext.moc"
