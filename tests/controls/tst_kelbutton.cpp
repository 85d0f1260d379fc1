// The bitmap button on a real widget tree: its press and release states and
// clicks, the key-colour hit test, the face shown in each state, drawing
// through key-colour pixels on both refresh paths, the key colour's effect on
// drawing and hit test, the size rules, the accelerator and the captions.
// Mouse input goes through the window system interface, as a real mouse's
// does: implicit grabs, double-click detection, enter and leave.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "controls/UnitKelButton.h"

namespace {

const QColor kBackground(10, 160, 10);  // the parent's own fill
const QColor kBeneath(20, 40, 220);     // a sibling picture under the button
const QColor kKey(255, 255, 255);
const QColor kUp(200, 0, 0);
const QColor kDown(0, 90, 0);
const QColor kOver(210, 210, 0);
const QColor kDisabled(90, 90, 90);

// The fixed points below depend on this 10 by 8 size and on the keyed columns. kOpaque, at x = 8,
// lies right of columns 0 to 4, and kKeyed, at x = 2, lies among them, so changing a width means
// checking both points again.
constexpr int kFaceWidth = 10;
constexpr int kFaceHeight = 8;
constexpr int kKeyedColumns = 5;  // columns 0..4 of a keyed face hold the key colour
const QPoint kOpaque(8, 4);
const QPoint kKeyed(2, 4);
// In button coordinates. With the button at (10, 10) this is (45, 30) on the 60 by 40 parent.
const QPoint kOutside(35, 20);  // off the button, still on its parent

// Builds a plain face in one colour; with keyedLeft the first kKeyedColumns columns are painted
// over in the key colour for the full height, so a single face offers both a see-through and a
// solid half.
QImage Face(const QColor& colour, bool keyedLeft, QSize size = QSize(kFaceWidth, kFaceHeight)) {
  QImage face(size, QImage::Format_RGB32);
  face.fill(colour);
  if (keyedLeft) {
    QPainter p(&face);
    p.fillRect(0, 0, kKeyedColumns, size.height(), kKey);
  }
  return face;
}

// A parent with a picture under the button, like the meter window's face.
struct Rig {
  // Owns the label and the button as child widgets, so the two raw pointers below need no delete
  // and are valid as long as the rig is.
  QWidget Top;
  QLabel* Beneath;
  TKelButton* Button;
  int Clicks = 0;

  Rig() {
    Top.resize(60, 40);
    QPalette palette = Top.palette();
    palette.setColor(QPalette::Window, kBackground);
    Top.setPalette(palette);
    Top.setAutoFillBackground(true);
    // Created before the button, because a later sibling is stacked on top. The picture covers x
    // and y from 0 to 29, so the button at (10, 10) starts out wholly over it.
    Beneath = new QLabel(&Top);
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(kBeneath);
    Beneath->setPixmap(QPixmap::fromImage(picture));
    Beneath->setGeometry(0, 0, 30, 30);
    Button = new TKelButton(&Top);
    // The key comes before the normal face. Setting the normal face builds the hit-test mask with
    // the key in force at that moment, and a later change of key leaves the mask as it was.
    Button->SetTransparentColor(kKey);
    Button->SetBitmapUp(Face(kUp, true));
    Button->SetBitmapDown(Face(kDown, false));
    Button->SetBitmapOver(Face(kOver, false));
    Button->SetBitmapDisabled(Face(kDisabled, false));
    Button->SetBounds(10, 10, kFaceWidth, kFaceHeight);
    Button->OnClick = [this] { ++Clicks; };
  }

  // Tests that send mouse input or read OnScreen need this first, as both work on a real window.
  // Rendered, PointInside and DialogChar are used without it.
  bool Show() {
    Top.show();
    return QTest::qWaitForWindowExposed(&Top);
  }

  // What the whole tree draws at a point of the button, through render().
  QColor Rendered(QPoint at) { return Top.grab().toImage().pixelColor(Button->pos() + at); }
  // What is on the (offscreen) screen there now, from the window's backing store.
  QColor OnScreen(QPoint at) {
    const QPoint p = Button->pos() + at;
    return Top.screen()->grabWindow(Top.winId(), p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
  }
};

// One scripted action. Disable and Enable steps leave Button and At at their defaults, and Run
// does not read them there.
struct Step {
  enum Kind { Press, Release, DoubleClick, Move, Disable, Enable } What;
  Qt::MouseButton Button = Qt::LeftButton;
  QPoint At = kOpaque;
};
using Script = QList<Step>;
using States = QList<int>;

Step PressAt(QPoint at, Qt::MouseButton b = Qt::LeftButton) { return {Step::Press, b, at}; }
Step ReleaseAt(QPoint at, Qt::MouseButton b = Qt::LeftButton) { return {Step::Release, b, at}; }
Step DoubleAt(QPoint at) { return {Step::DoubleClick, Qt::LeftButton, at}; }
Step MoveTo(QPoint at) { return {Step::Move, Qt::NoButton, at}; }
Step Disable() { return {Step::Disable}; }
Step Enable() { return {Step::Enable}; }

// Plays one step on the rig's button. Positions are relative to the button even when they lie
// outside it; a release out there still reaches the button because the earlier press grabbed the
// mouse.
void Run(Rig& rig, const Step& step) {
  TKelButton* b = rig.Button;
  switch (step.What) {
    case Step::Press:
      return QTest::mousePress(b, step.Button, {}, step.At);
    case Step::Release:
      return QTest::mouseRelease(b, step.Button, {}, step.At);
    case Step::DoubleClick:
      return QTest::mouseDClick(b, step.Button, {}, step.At);
    case Step::Move:
      return QTest::mouseMove(b, step.At);
    case Step::Disable:
      return b->SetEnabled(false);
    case Step::Enable:
      return b->SetEnabled(true);
  }
}

}  // namespace

// Lets a Script travel through a test data column and QFETCH. It has to stand outside the unnamed
// namespace, since the macro specialises a Qt template, and before the first use of the column.
// QList<int> needs no such line.
Q_DECLARE_METATYPE(Script)

class TestKelButton : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls a slot ending in _data to fill the rows for the slot of the same name, then runs
  // that slot once per row. A rig built inside the slot is therefore fresh for each row.
  void stateMachine_data();
  void stateMachine();
  void pressedFaceStaysWhileDraggedOff();
  void hitTest_data();
  void hitTest();
  void hitTestWithoutUsableNormalFace();
  void faceChosenByState_data();
  void faceChosenByState();
  void keyColourShowsWhatLiesBeneath();
  void immediateRepaintKeepsLastFrame();
  void transparentColourRepaintsButKeepsMask();
  void maskIsRebuiltAtItsEvents_data();
  void maskIsRebuiltAtItsEvents();
  void sizeRules();
  void accelerator_data();
  void accelerator();
  void mnemonicIsUnderlined();
  void captionUpLiftsThreePixels();
  void pressOffsetMovesCaptions();
};

void TestKelButton::stateMachine_data() {
  QTest::addColumn<Script>("script");
  // In the rows below 0 is at rest, 1 disabled and 2 pressed. A row needs as many states as its
  // script has steps, because the whole lists are compared.
  QTest::addColumn<States>("states");  // FState after each step
  QTest::addColumn<int>("clicks");
  const QPoint off = kOutside;
  QTest::newRow("left press and release over an opaque pixel")
      << Script{PressAt(kOpaque), ReleaseAt(kOpaque)} << States{2, 0} << 1;
  QTest::newRow("right button never clicks")
      << Script{PressAt(kOpaque, Qt::RightButton), ReleaseAt(kOpaque, Qt::RightButton)} << States{0, 0} << 0;
  QTest::newRow("middle button never clicks")
      << Script{PressAt(kOpaque, Qt::MiddleButton), ReleaseAt(kOpaque, Qt::MiddleButton)} << States{0, 0} << 0;
  QTest::newRow("press, move off, release outside")
      << Script{PressAt(kOpaque), MoveTo(off), ReleaseAt(off)} << States{2, 2, 0} << 0;
  // The release point decides the click: (2, 4) is see-through, so the button comes up without
  // one.
  QTest::newRow("press, release over a key-colour pixel")
      << Script{PressAt(kOpaque), ReleaseAt(kKeyed)} << States{2, 0} << 0;
  // A press on a see-through pixel leaves the state at 0, yet the release on an opaque pixel still
  // counts as a click. The click does not depend on the state having been 2.
  QTest::newRow("press over key colour, release over opaque")
      << Script{PressAt(kKeyed), MoveTo(kOpaque), ReleaseAt(kOpaque)} << States{0, 0, 0} << 1;
  // The helper sends press, release, press, release within this one step, so the state is read
  // once, after the last release, while both clicks are counted.
  QTest::newRow("double click gives two clicks") << Script{DoubleAt(kOpaque)} << States{0} << 2;
  // Disabling replaces the pressed state at once, and the release that follows neither clicks nor
  // brings the state back to 0.
  QTest::newRow("disable while pressed")
      << Script{PressAt(kOpaque), Disable(), ReleaseAt(kOpaque)} << States{2, 1, 1} << 0;
  QTest::newRow("disabled button ignores the press")
      << Script{Disable(), PressAt(kOpaque), ReleaseAt(kOpaque)} << States{1, 1, 1} << 0;
  QTest::newRow("enabled again works again")
      << Script{Disable(), Enable(), PressAt(kOpaque), ReleaseAt(kOpaque)} << States{1, 0, 2, 0} << 1;
  // Enabling is a plain switch and not a count: one Enable undoes two Disables.
  QTest::newRow("disabling twice, enabling once")
      << Script{Disable(), Disable(), Enable()} << States{1, 1, 0} << 0;
}

void TestKelButton::stateMachine() {
  QFETCH(Script, script);
  QFETCH(States, states);
  QFETCH(int, clicks);
  Rig rig;
  QVERIFY(rig.Show());
  States seen;
  for (const Step& step : script) {
    Run(rig, step);
    seen << rig.Button->State();
  }
  QCOMPARE(seen, states);
  QCOMPARE(rig.Clicks, clicks);
  // isEnabled() is QWidget's own flag, apart from the one SetEnabled changes. It must hold even
  // for rows that end in state 1.
  QVERIFY(rig.Button->isEnabled());  // the widget itself is never disabled
}

void TestKelButton::pressedFaceStaysWhileDraggedOff() {
  Rig rig;
  QVERIFY(rig.Show());
  QTest::mousePress(rig.Button, Qt::LeftButton, {}, kOpaque);
  QTest::mouseMove(rig.Button, kOutside);
  // Compared without waiting, so the pressed face must already be on the screen when the mouse
  // calls return.
  QCOMPARE(rig.OnScreen(kOpaque), kDown);
  QTest::mouseRelease(rig.Button, Qt::LeftButton, {}, kOutside);
  QCOMPARE(rig.OnScreen(kOpaque), kUp);
  QCOMPARE(rig.Clicks, 0);
}

void TestKelButton::hitTest_data() {
  QTest::addColumn<QPoint>("at");
  QTest::addColumn<bool>("inside");
  QTest::newRow("opaque pixel") << kOpaque << true;
  // These two rows pin the edge of the key colour: column 5 is inside and column 4 is not, the
  // latter tried in the bottom row, 7.
  QTest::newRow("first opaque column") << QPoint(kKeyedColumns, 0) << true;
  QTest::newRow("last key-colour column") << QPoint(kKeyedColumns - 1, 7) << false;
  QTest::newRow("key-colour pixel") << kKeyed << false;
  QTest::newRow("left of the face") << QPoint(-1, 4) << false;
  // The face spans x 0 to 9 and y 0 to 7, so x = 10 here and y = 8 in the next row are the first
  // positions beyond it.
  QTest::newRow("right of the face") << QPoint(kFaceWidth, 4) << false;
  QTest::newRow("below the face") << QPoint(8, kFaceHeight) << false;
}

void TestKelButton::hitTest() {
  QFETCH(QPoint, at);
  QFETCH(bool, inside);
  Rig rig;
  QCOMPARE(rig.Button->PointInside(at.x(), at.y()), inside);
}

void TestKelButton::hitTestWithoutUsableNormalFace() {
  TKelButton fresh;  // no face yet: no mask, the whole rectangle is inside
  QVERIFY(fresh.PointInside(0, 0));
  // The last pixel of the 50 by 50 size that a new button starts with.
  QVERIFY(fresh.PointInside(49, 49));

  TKelButton emptied;
  emptied.SetBitmapUp(QImage());  // a mask without pixels: nothing is inside
  QVERIFY(!emptied.PointInside(0, 0));

  TKelButton overOnly;  // the over face stands in while there is no normal one
  overOnly.SetBitmapOver(Face(kOver, true));
  QVERIFY(overOnly.PointInside(kOpaque.x(), kOpaque.y()));
  QVERIFY(!overOnly.PointInside(kKeyed.x(), kKeyed.y()));
}

void TestKelButton::faceChosenByState_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<bool>("withOptionalFaces");
  QTest::addColumn<QColor>("shown");
  QTest::newRow("normal") << "none" << true << kUp;
  QTest::newRow("mouse over an opaque pixel") << "hover" << true << kOver;
  // The over face follows the hit test and not the widget's rectangle: above a see-through pixel
  // the normal face stays. The colour is still read at kOpaque, away from the pointer.
  QTest::newRow("mouse over a key-colour pixel") << "hover keyed" << true << kUp;
  QTest::newRow("mouse over, then gone") << "hover, leave" << true << kUp;
  QTest::newRow("pressed") << "press" << true << kDown;
  QTest::newRow("disabled") << "disable" << true << kDisabled;
  // Being disabled wins over being hovered.
  QTest::newRow("disabled while hovered") << "hover, disable" << true << kDisabled;
  // In the last three rows the face for the state is missing, and the normal face takes its place.
  QTest::newRow("mouse over without an over face") << "hover" << false << kUp;
  QTest::newRow("pressed without a pressed face") << "press" << false << kUp;
  QTest::newRow("disabled without a disabled face") << "disable" << false << kUp;
}

void TestKelButton::faceChosenByState() {
  QFETCH(QString, action);
  QFETCH(bool, withOptionalFaces);
  QFETCH(QColor, shown);
  Rig rig;
  if (!withOptionalFaces) {
    rig.Button->SetBitmapDown(QImage());
    rig.Button->SetBitmapOver(QImage());
    rig.Button->SetBitmapDisabled(QImage());
  }
  QVERIFY(rig.Show());
  // The parts run from left to right. The separator is a comma with a space, so "hover keyed"
  // remains one part.
  for (const QString& part : action.split(QStringLiteral(", "))) {
    if (part == "hover") QTest::mouseMove(rig.Button, kOpaque);
    if (part == "hover keyed") QTest::mouseMove(rig.Button, kKeyed);
    if (part == "leave") QTest::mouseMove(&rig.Top, QPoint(55, 35));
    if (part == "press") QTest::mousePress(rig.Button, Qt::LeftButton, {}, kOpaque);
    if (part == "disable") rig.Button->SetEnabled(false);
  }
  // Checked twice: the button drawn afresh on its own, then the screen, which may lag behind a
  // scheduled repaint and so gets up to two seconds.
  QCOMPARE(rig.Button->grab().toImage().pixelColor(kOpaque), shown);
  QTRY_COMPARE_WITH_TIMEOUT(rig.OnScreen(kOpaque), shown, 2000);
}

void TestKelButton::keyColourShowsWhatLiesBeneath() {
  Rig rig;
  // Column 1 then falls on parent x = 28, over the picture, and column 4 on x = 31, past its edge,
  // where the parent's fill must show.
  rig.Button->move(27, 10);  // straddles the picture's right edge at x = 30
  QCOMPARE(rig.Rendered(kOpaque), kUp);
  QCOMPARE(rig.Rendered(QPoint(1, 4)), kBeneath);
  QCOMPARE(rig.Rendered(QPoint(kKeyedColumns - 1, 4)), kBackground);
  QVERIFY(rig.Show());
  QCOMPARE(rig.OnScreen(QPoint(1, 4)), kBeneath);
  QCOMPARE(rig.OnScreen(QPoint(kKeyedColumns - 1, 4)), kBackground);
}

// Pressing repaints at once: where the pressed face has the key colour the
// normal face shown before stays; a deferred repaint shows the picture again.
void TestKelButton::immediateRepaintKeepsLastFrame() {
  Rig rig;
  // The usual faces swapped round: the normal face is solid and the pressed one has the
  // see-through half, so what lies under the pressed face's left columns tells which repaint took
  // place.
  rig.Button->SetBitmapUp(Face(kUp, false));
  rig.Button->SetBitmapDown(Face(kDown, true));
  QVERIFY(rig.Show());
  QCOMPARE(rig.OnScreen(kKeyed), kUp);

  QTest::mousePress(rig.Button, Qt::LeftButton, {}, kOpaque);
  QCOMPARE(rig.OnScreen(kOpaque), kDown);
  // Must be read before events are processed; a deferred repaint running in between would draw the
  // picture here.
  QCOMPARE(rig.OnScreen(kKeyed), kUp);

  // Only schedules a repaint. It runs while the next check waits, and it draws the label beneath
  // before the button, which wipes out the old frame.
  rig.Button->update();
  QTRY_COMPARE_WITH_TIMEOUT(rig.OnScreen(kKeyed), kBeneath, 2000);
  QCOMPARE(rig.OnScreen(kOpaque), kDown);

  QTest::mouseRelease(rig.Button, Qt::LeftButton, {}, kOpaque);
  // The normal face is solid here and covers the picture again without waiting. It is expected
  // even though an over face is set and the release was on an opaque pixel.
  QCOMPARE(rig.OnScreen(kKeyed), kUp);
  QCOMPARE(rig.Clicks, 1);
}

void TestKelButton::transparentColourRepaintsButKeepsMask() {
  Rig rig;
  QVERIFY(rig.Show());
  // Swaps the two halves as drawn: the white columns become solid and the red ones see-through.
  rig.Button->SetTransparentColor(kUp);
  QCOMPARE(rig.Rendered(kKeyed), kKey);  // the old key colour is drawn now
  QCOMPARE(rig.Rendered(kOpaque), kBeneath);
  QTRY_COMPARE_WITH_TIMEOUT(rig.OnScreen(kKeyed), kKey, 2000);
  QCOMPARE(rig.OnScreen(kOpaque), kBeneath);

  // The hit test still follows the mask made with the white key.
  QVERIFY(rig.Button->PointInside(kOpaque.x(), kOpaque.y()));
  QVERIFY(!rig.Button->PointInside(kKeyed.x(), kKeyed.y()));
  // The pixel at (8, 4) now shows the picture, but the click still counts because the mask calls
  // it solid.
  QTest::mousePress(rig.Button, Qt::LeftButton, {}, kOpaque);
  QTest::mouseRelease(rig.Button, Qt::LeftButton, {}, kOpaque);
  QCOMPARE(rig.Clicks, 1);
}

void TestKelButton::maskIsRebuiltAtItsEvents_data() {
  QTest::addColumn<QString>("event");
  QTest::addColumn<bool>("rebuilt");
  QTest::newRow("new pressed face") << "down" << false;
  QTest::newRow("new disabled face") << "disabled" << false;
  QTest::newRow("new over face with a normal face") << "over" << false;
  QTest::newRow("enabled toggled") << "enabled" << false;
  QTest::newRow("new normal face") << "up" << true;
  QTest::newRow("system colours changed") << "syscolor" << true;
  QTest::newRow("application palette changed") << "palette" << true;
}

void TestKelButton::maskIsRebuiltAtItsEvents() {
  QFETCH(QString, event);
  QFETCH(bool, rebuilt);
  Rig rig;
  TKelButton* b = rig.Button;
  // Puts the key for drawing and the existing mask at odds. Any rebuild from here on uses red and
  // swaps which half is inside, so the two checks at the end can tell whether one happened.
  b->SetTransparentColor(kUp);
  const QPalette oldPalette = QApplication::palette();
  if (event == "down") b->SetBitmapDown(Face(kDown, false));
  if (event == "disabled") b->SetBitmapDisabled(Face(kDisabled, false));
  if (event == "over") b->SetBitmapOver(Face(kOver, false));
  if (event == "enabled") b->SetEnabled(false), b->SetEnabled(true);
  // The same picture as before, so a changed answer can come from the new mask alone.
  if (event == "up") b->SetBitmapUp(Face(kUp, true));
  if (event == "syscolor") b->SysColorChange();
  if (event == "palette") {
    QPalette changed = oldPalette;
    changed.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    // Lets the palette change reach the button before the old palette returns. The palette is
    // restored ahead of the checks because a failing check leaves the function at once, and later
    // tests share the application.
    QApplication::processEvents();
    QApplication::setPalette(oldPalette);
  }
  // With red as the key the red half is see-through and the white half solid.
  QCOMPARE(b->PointInside(kOpaque.x(), kOpaque.y()), !rebuilt);
  QCOMPARE(b->PointInside(kKeyed.x(), kKeyed.y()), rebuilt);
}

void TestKelButton::sizeRules() {
  TKelButton b;
  QCOMPARE(b.geometry(), QRect(0, 0, 50, 50));

  b.SetBitmapOver(Face(kOver, false, QSize(12, 6)));  // stands in while there is no normal face
  QCOMPARE(b.size(), QSize(12, 6));

  b.SetBitmapUp(Face(kUp, false));
  QCOMPARE(b.size(), QSize(kFaceWidth, kFaceHeight));
  // The position is taken and the size refused: 30 by 30 stays 10 by 8. Qt's own setGeometry below
  // must obey the same rule.
  b.SetBounds(3, 4, 30, 30);
  QCOMPARE(b.geometry(), QRect(3, 4, kFaceWidth, kFaceHeight));
  b.setGeometry(5, 6, 40, 40);
  QCOMPARE(b.geometry(), QRect(5, 6, kFaceWidth, kFaceHeight));

  b.SetBitmapOver(Face(kOver, false, QSize(14, 14)));  // the normal face rules
  QCOMPARE(b.size(), QSize(kFaceWidth, kFaceHeight));

  // A new normal face brings its own size and leaves the position at (5, 6).
  b.SetBitmapUp(Face(kUp, false, QSize(22, 20)));
  QCOMPARE(b.geometry(), QRect(5, 6, 22, 20));

  b.SetBitmapUp(QImage());  // without a normal face the size is free again
  b.SetBounds(1, 2, 33, 11);
  QCOMPARE(b.geometry(), QRect(1, 2, 33, 11));
}

void TestKelButton::accelerator_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QChar>("typed");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("clicked");
  QTest::newRow("letter after the ampersand") << "&Setup" << QChar('s') << true << true << true;
  QTest::newRow("either letter case") << "set&Up" << QChar('u') << true << true << true;
  QTest::newRow("upper case typed") << "&setup" << QChar('S') << true << true << true;
  QTest::newRow("another letter") << "&Setup" << QChar('e') << true << true << false;
  QTest::newRow("doubled ampersand is no accelerator") << "&&Setup" << QChar('s') << true << true << false;
  // The first two ampersands are used up as a pair, so the single one after B marks the c.
  QTest::newRow("accelerator after a doubled ampersand") << "A&&B&c" << QChar('C') << true << true << true;
  QTest::newRow("ampersand at the end") << "Setup&" << QChar('&') << true << true << false;
  QTest::newRow("no caption") << "" << QChar('s') << true << true << false;
  QTest::newRow("disabled button") << "&Setup" << QChar('s') << false << true << false;
  QTest::newRow("hidden button") << "&Setup" << QChar('s') << true << false << false;
}

void TestKelButton::accelerator() {
  QFETCH(QString, caption);
  QFETCH(QChar, typed);
  QFETCH(bool, enabled);
  QFETCH(bool, visible);
  QFETCH(bool, clicked);
  Rig rig;
  rig.Button->SetCaption(caption);
  // Matters for rows such as "no caption" with a typed s: if this text were searched too, they
  // would click.
  rig.Button->SetCaptionUp(QStringLiteral("&S"));  // takes no part
  rig.Button->SetEnabled(enabled);
  // The rig is not shown in this test, so isVisible() is false in every row. The rows that expect
  // a click therefore need the button to go by its own setting and not by what is on the screen.
  rig.Button->SetVisible(visible);
  QCOMPARE(rig.Button->DialogChar(typed), clicked);
  QCOMPARE(rig.Clicks, clicked ? 1 : 0);
}

namespace {

// Draws a button that is never shown, with white text on a flat grey 40 by 24 face, so that two
// results differ only through their captions.
QImage CaptionImage(const QString& caption, const QString& captionUp = {}, int offsetUpY = 0) {
  TKelButton b;
  b.SetBitmapUp(Face(QColor(60, 60, 60), false, QSize(40, 24)));
  QPalette palette = b.palette();
  palette.setColor(QPalette::WindowText, kKey);
  b.setPalette(palette);
  b.SetCaption(caption);
  b.SetCaptionUp(captionUp);
  b.SetOffsetUpY(offsetUpY);
  return b.grab().toImage();
}

}  // namespace

void TestKelButton::mnemonicIsUnderlined() {
  const QImage plain = CaptionImage(QStringLiteral("S"));
  const QImage marked = CaptionImage(QStringLiteral("&S"));
  // Guards the later comparisons: if no text were drawn at all, they would say nothing about
  // captions.
  QVERIFY(plain != CaptionImage(QString()));
  QVERIFY(marked != plain);
  // The underline lies under the letter: the letter itself is the same.
  int firstDifferentRow = -1;
  // The break leaves the inner loop only; the test on firstDifferentRow ends the outer one, so the
  // topmost differing row is kept.
  for (int y = 0; y < plain.height() && firstDifferentRow < 0; ++y)
    for (int x = 0; x < plain.width(); ++x)
      if (plain.pixel(x, y) != marked.pixel(x, y)) {
        firstDifferentRow = y;
        break;
      }
  // With a height of 24 the row must be 13 or lower down the image. The starting value of -1, for
  // no difference, fails as well.
  QVERIFY(firstDifferentRow > plain.height() / 2);

  // "&&" draws one ampersand, centred like any caption.
  QImage ampersand = CaptionImage(QString());
  {
    // The inner block ends the painter before the image is compared. Font, pen colour and centring
    // must match the button's own drawing, as the comparison is exact to the pixel.
    QPainter p(&ampersand);
    p.setFont(TKelButton().font());
    p.setPen(kKey);
    p.drawText(ampersand.rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("&"));
  }
  QCOMPARE(CaptionImage(QStringLiteral("&&")), ampersand);
}

void TestKelButton::captionUpLiftsThreePixels() {
  const QImage lifted = CaptionImage({}, QStringLiteral("Mg"), 0);
  // A downward offset as large as the lift cancels it, so this image is the first one moved down
  // by kCaptionUpLift rows.
  const QImage level = CaptionImage({}, QStringLiteral("Mg"), TKelButton::kCaptionUpLift);
  // Without this, two images lacking a caption would pass the loop below. The loop starts at
  // kCaptionUpLift so that the row it reads from the lifted image is never negative.
  QVERIFY(lifted != level);
  for (int y = TKelButton::kCaptionUpLift; y < level.height(); ++y)
    for (int x = 0; x < level.width(); ++x)
      QCOMPARE(level.pixel(x, y), lifted.pixel(x, y - TKelButton::kCaptionUpLift));
}

void TestKelButton::pressOffsetMovesCaptions() {
  Rig rig;
  rig.Button->SetBitmapUp(Face(QColor(60, 60, 60), false, QSize(40, 24)));
  // Normal and pressed faces are alike and the over face is removed, so a difference between two
  // grabs can only come from the caption.
  rig.Button->SetBitmapDown(Face(QColor(60, 60, 60), false, QSize(40, 24)));
  rig.Button->SetBitmapOver(QImage());
  rig.Button->SetCaption(QStringLiteral("Ab"));
  QVERIFY(rig.Show());
  const QImage normal = rig.Button->grab().toImage();
  QTest::mousePress(rig.Button, Qt::LeftButton, {}, kOpaque);
  QCOMPARE(rig.Button->grab().toImage(), normal);  // no shift unless asked for
  // Set while the button is still held down; the next grab draws with the new offsets without
  // another press.
  rig.Button->SetOffsetClick(true);
  rig.Button->SetOffsetClickX(2);
  rig.Button->SetOffsetClickY(1);
  const QImage shifted = rig.Button->grab().toImage();
  // Pixel (2, 1) of the shifted image must equal (0, 0) of the normal one. Starting at y = 1 and x
  // = 2 keeps the source inside the image.
  for (int y = 1; y < normal.height(); ++y)
    for (int x = 2; x < normal.width(); ++x) QCOMPARE(shifted.pixel(x, y), normal.pixel(x - 2, y - 1));
  QTest::mouseRelease(rig.Button, Qt::LeftButton, {}, kOpaque);
  // The offset is still switched on here, so this shows that it applies in the pressed state and
  // not at rest.
  QCOMPARE(rig.Button->grab().toImage(), normal);
}

QTEST_MAIN(TestKelButton)
#include "tst_kelbutton.moc"
