// The setup dialog's captions measured against their controls: the dialog is
// laid out at fixed pixel places, so its font is chosen by measuring. A
// caption fits when every pixel of its ink falls inside the part of its
// control where that control draws its text.
#pragma once

#include <QFont>
#include <QStringList>
#include <functional>

class QWidget;

namespace setup {

// The captions under root (labels, push and radio buttons, group boxes)
// whose ink would leave their control, each as "name: text".
QStringList CaptionsOutside(const QWidget* root);

// The sans-serif faces tried, the dialog's own first, then faces of like
// widths, then the common ones; only those the system really has count.
const QStringList& DialogFontFamilies();
// The pixel sizes tried, the dialog's own first.
const QList<int>& DialogFontSizes();

// Tries the families at each size, largest first: apply(font) sets the font
// on the dialog, and the first font under which every caption fits is kept
// (and returned). When none fits, the last one tried stays.
QFont ChooseDialogFont(QWidget* dialog, const std::function<void(const QFont&)>& apply);

}  // namespace setup
