/*
 * Finds a font under which the captions of a fixed layout stay inside their controls.
 * ChooseDialogFont goes through sizes and installed families, has its callback set each font, and
 * asks CaptionsOutside which captions stick out. That walks the child widgets and works out, by
 * kind of control, the area the text is drawn in. The single-line cases then meet in LineFits,
 * which compares the inked pixels with that area.
 */
#include "setup/CaptionFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace setup {

namespace {

// Where a push button draws its caption: inside its bevel.
constexpr int kButtonBevelX = 3;
// Taken off at both edges: a button of 75 by 25 leaves 69 by 21 for its caption.
constexpr int kButtonBevelY = 2;
// A group box's caption starts this far in (TGroupBox draws it there).
constexpr int kGroupCaptionLeft = 8;

// The ink of one line of text drawn in area with the given alignment.
QRect LineInk(const QFontMetrics& metrics, const QString& text, const QRect& area, Qt::Alignment align) {
  // This rectangle is relative to the text's starting point on the baseline, hence the shift by
  // left and by top plus ascent at the end. Placement uses the advance, as drawing does, while the
  // fit is judged by the ink.
  const QRect tight = metrics.tightBoundingRect(text);
  const int advance = metrics.horizontalAdvance(text);
  int left = area.left();
  if (align & Qt::AlignHCenter) left = area.left() + (area.width() - advance) / 2;
  // QRect's right() is the last pixel inside, so 1 is added: an area from 0 with width 100 has
  // right() 99, and an advance of 40 starts at 60.
  if (align & Qt::AlignRight) left = area.right() + 1 - advance;
  int top = area.top();
  if (align & Qt::AlignVCenter) top = area.top() + (area.height() - metrics.height()) / 2;
  if (align & Qt::AlignBottom) top = area.bottom() + 1 - metrics.height();
  return tight.translated(left, top + metrics.ascent());
}

bool LineFits(const QFont& font, const QString& text, const QRect& area, Qt::Alignment align) {
  // Empty text has no ink, and QRect::contains would answer false for a null rectangle.
  if (text.isEmpty()) return true;
  return area.contains(LineInk(QFontMetrics(font), text, area, align));
}

bool LabelFits(const QLabel* label) {
  const QString text = label->text();
  if (text.isEmpty() || !label->pixmap().isNull()) return true;
  const QRect area = label->contentsRect();
  if (label->wordWrap()) {
    // Wrapping makes the needed height grow with each line; a single word too long to break shows
    // up as excess width. Only the sizes are compared, not the positions.
    const QRect needed = QFontMetrics(label->font()).boundingRect(area, Qt::TextWordWrap | label->alignment(), text);
    return needed.height() <= area.height() && needed.width() <= area.width();
  }
  return LineFits(label->font(), text, area, label->alignment());
}

bool RadioFits(const QRadioButton* button) {
  const QStyle* style = button->style();
  // The caption starts to the right of the round indicator and its gap, both of which depend on
  // the style.
  const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                        style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
  return LineFits(button->font(), button->text(), button->rect().adjusted(indicator, 0, 0, 0), Qt::AlignVCenter);
}

bool CaptionFits(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) return LabelFits(label);
  if (const auto* radio = qobject_cast<const QRadioButton*>(control)) return RadioFits(radio);
  if (const auto* button = qobject_cast<const QPushButton*>(control))
    return LineFits(button->font(), button->text(),
                    button->rect().adjusted(kButtonBevelX, kButtonBevelY, -kButtonBevelX, -kButtonBevelY),
                    Qt::AlignCenter);
  if (const auto* group = qobject_cast<const QGroupBox*>(control))
    return LineFits(group->font(), group->title(), group->rect().adjusted(kGroupCaptionLeft, 0, -kGroupCaptionLeft, 0),
                    Qt::AlignTop);
  // Other widgets, check boxes among them, count as fitting and are never reported.
  return true;
}

QString CaptionOf(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

bool Installed(const QString& family) {
  QFont font(family);
  // Qt silently substitutes another face for a missing one, so the family it resolved to is
  // compared with the one asked for.
  return QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList CaptionsOutside(const QWidget* root) {
  QStringList outside;
  for (const QWidget* control : root->findChildren<const QWidget*>())
    if (!CaptionFits(control)) outside << control->objectName() + QStringLiteral(": ") + CaptionOf(control);
  return outside;
}

const QStringList& DialogFontFamilies() {
  static const QStringList families = {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                                       QStringLiteral("Arimo"),         QStringLiteral("Nimbus Sans"),
                                       QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")};
  return families;
}

const QList<int>& DialogFontSizes() {
  static const QList<int> sizes = {11, 10, 9};
  return sizes;
}

// All families are tried at 11 pixels before any at 10, so size outranks the preferred face. If no
// family is installed, apply is never called and the dialog's present font is returned.
QFont ChooseDialogFont(QWidget* dialog, const std::function<void(const QFont&)>& apply) {
  QFont last = dialog->font();
  for (int pixels : DialogFontSizes())
    for (const QString& family : DialogFontFamilies()) {
      if (!Installed(family)) continue;
      QFont font(family);
      font.setStyleHint(QFont::SansSerif);
      font.setPixelSize(pixels);
      // Must come before the measuring, which reads the font from each control.
      apply(font);
      last = font;
      if (CaptionsOutside(dialog).isEmpty()) return font;
    }
  return last;
}

}  // namespace setup
