// Dialogs and message boxes that behave as dialogs on an X11 desktop: a
// dialog's window type and its owner (Qt gives both to a QDialog with a
// parent: _NET_WM_WINDOW_TYPE_DIALOG and WM_TRANSIENT_FOR), a close box and no
// other, no icons on their buttons, and never minimized away. Some window
// managers (openbox among them) offer a minimize on every dialog whatever its
// hints say, and take the owner along; that minimize is undone at once.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

namespace platform {

// The frame flags of a dialog with only a close box.
Qt::WindowFlags DialogFlags();

// Keeps window shown: a minimize of it, or of the owner it came with, is
// undone as soon as the window manager has done it, unless the program
// minimized that owner itself (the window then goes and comes back with it).
void KeepUnminimized(QWidget* window);
// The program minimizes its main window on purpose (the minimize button, or
// following the receiver's window) and restores it: the application object
// says so here.
void SetMinimizedOnPurpose(QWidget* window, bool on);

// Places a top-level window so that the centre of its frame is the centre of
// the primary screen, now and once more when the window manager has framed it.
void CentreOnScreen(QWidget* window);

// The error box: the error icon, the text and one OK button without an icon,
// a dialog of owner, centred on the screen.
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const QString& text, QWidget* owner);

}  // namespace platform
