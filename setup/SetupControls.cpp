#include "setup/SetupControls.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyleOptionGroupBox>

#include "setup/SetupRules.h"

namespace {
constexpr int kGroupCaptionLeft = 8;
constexpr int kCaptionHeight = 13;
constexpr int kCaptionGap = 3;  // between a field's caption and the field
}  // namespace

// ---- Captions ----

QLabel* MakeCaption(QWidget* parent, const QString& name, const QRect& place, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (buddy) label->setBuddy(buddy);
  return label;
}

QLabel* AttachCaption(QWidget* field, const QString& text, int extraWidth) {
  const QRect at = field->geometry();
  return MakeCaption(field->parentWidget(), field->objectName() + QStringLiteral("Label"),
                     QRect(at.left(), at.top() - kCaptionHeight - kCaptionGap, at.width() + extraWidth, kCaptionHeight),
                     text, field);
}

// ---- TNumericEdit ----

TNumericEdit::TNumericEdit(QWidget* parent) : QLineEdit(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TNumericEdit::keyPressEvent(QKeyEvent* event) {
  // The editing shortcuts work; a paste keeps only what typing would let in.
  if (event->matches(QKeySequence::Paste)) {
    if (!isReadOnly()) insert(setup::NumericPaste(QGuiApplication::clipboard()->text()));
    event->accept();
    return;
  }
  for (const QKeySequence::StandardKey editing :
       {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo})
    if (event->matches(editing)) {
      QLineEdit::keyPressEvent(event);
      return;
    }
  if (!setup::NumericKeyPasses(event->key(), event->modifiers(), event->text())) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TNumericEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Only a move to another control of the dialog counts as leaving the field,
  // not another window taking the focus or a menu opening.
  const bool toOtherControl = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
  if (toOtherControl && OnExit) OnExit();
}

void TNumericEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the X selection.
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

// ---- TGroupBox ----

void TGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const QPalette& colours = palette();
  const QRect caption(kGroupCaptionLeft, 0, title().isEmpty() ? 0 : metrics.horizontalAdvance(title()),
                      metrics.height());
  // The frame's top line runs through the middle of the caption, broken where
  // the caption stands: a shadow line with a highlight line one pixel below
  // and right of it.
  painter.setClipRegion(QRegion(rect()).subtracted(caption));
  const QRect frame = rect().adjusted(0, metrics.height() / 2 - 1, -1, -1);
  painter.setPen(colours.color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setClipping(false);
  painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop, title());
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : TGroupBox(caption, parent), FColumns(std::max(columns, 1)), FGroup(new QButtonGroup(this)) {
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items.at(i), this);
    FGroup->addButton(button, i);
    FItems.append(button);
  }
  FGroup->setExclusive(true);
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  TGroupBox::resizeEvent(event);
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  const int columns = FColumns;
  // The items share the box below its caption in equal cells, column by
  // column, 8 pixels in from the left.
  const int rows = (static_cast<int>(FItems.size()) + columns - 1) / columns;
  const int textHeight = QFontMetrics(font()).height();
  const int cellWidth = (width() - 10) / columns;
  const int free = height() - textHeight - 5;
  const int cellHeight = free / rows;
  const int topMargin = textHeight + 1 + (free % rows) / 2;
  for (int i = 0; i < FItems.size(); ++i)
    FItems.at(i)->setGeometry((i / rows) * cellWidth + 8, (i % rows) * cellHeight + topMargin, cellWidth, cellHeight);
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < FItems.size()) {
    FItems.at(index)->setChecked(true);
    return;
  }
  // None chosen: an exclusive group lets no button go by itself.
  FGroup->setExclusive(false);
  for (QRadioButton* item : FItems) item->setChecked(false);
  FGroup->setExclusive(true);
}

void TRadioGroup::SetFocus() {
  QAbstractButton* chosen = FGroup->checkedButton();
  (chosen ? chosen : FItems.value(0))->setFocus(Qt::OtherFocusReason);
}

QValidator* FileSafe(QObject* parent) {
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;\\x00-\\x1f\\x7f]*")), parent);
}
