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
using platform::kBoxLinesLimit;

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
  void longPortNameFitsTheScreen_data();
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
  // Qt's layout breaks at each of these, so each starts a line that is counted.
  for (const char16_t separator : {u'\u2028', u'\u2029', u'\u0085', u'\v', u'\f'}) {
    QString many;
    for (int i = 0; i < 1000; ++i) many += QStringLiteral("x") + QChar(separator);
    QString capped;
    for (qsizetype i = 0; i < kBoxLinesLimit; ++i) capped += QStringLiteral("x") + QChar(separator);
    QTest::newRow(qPrintable(QStringLiteral("lines capped, U+%1").arg(int(separator), 4, 16, QChar(u'0'))))
        << many << capped + "...";
  }
  QTest::newRow("LF CR is one break") << QString("a\n\r").repeated(kBoxLinesLimit) + "b"
                                      << QString("a\n\r").repeated(kBoxLinesLimit) + "...";
  QTest::newRow("a separator ends an over-long line") << Line(5000) + QChar(0x2028) + "short"
                                                      << elided + QChar(0x2028) + "short";
}

void TestBoxText::boxText() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(platform::BoxText(text), shown);
}

void TestBoxText::longPortNameFitsTheScreen_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("20000 characters") << QString(20000, u'x');
  QTest::newRow("1000 line separators") << QString("x\u2028").repeated(1000);
  QTest::newRow("1000 paragraph separators") << QString("x\u2029").repeated(1000);
  QTest::newRow("1000 NELs") << QString("x\u0085").repeated(1000);
}

// The open failure's box for a hostile port name: what is recorded is what
// the box shows, and a box of it fits the screen.
void TestBoxText::longPortNameFitsTheScreen() {
  QFETCH(QString, name);
  platform::TApplication application;
  QStringList boxes;
  application.RecordErrorBoxes([&](const QString& text) { boxes << text; });
  const QString text = kOpenFailed + name + "\n\r";
  application.ErrorBox(text);
  QCOMPARE(boxes.size(), 1);
  QVERIFY(boxes.first().startsWith(kOpenFailed + "x"));
  QVERIFY(boxes.first().size() <= kBoxLinesLimit * (kBoxLineLimit + 2));
  // Laid out as shown: a box of the whole name is several screens tall.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), boxes.first(), QMessageBox::Ok);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QVERIFY(box.frameGeometry().height() < QGuiApplication::primaryScreen()->availableGeometry().height());
}

QTEST_MAIN(TestBoxText)
#include "tst_boxtext.moc"
