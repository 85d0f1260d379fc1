// What the setup dialog may do with the meter window, and nothing more: read
// the settings it edits and put them into use, save, see the meter's
// frame and its place on the receiver, and start a link check on a port.
// (The port list the window hands over at its show.)
// The meter window implements it; the dialog never sees the window's class.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

#include "serial/LinkCheck.h"
#include "settings/MeterSettings.h"
#include "setup/AboutTexts.h"

class MeterAccess {
 public:
  virtual ~MeterAccess() = default;

  virtual const AboutTexts& About() const = 0;
  virtual const settings::MeterSettings& Settings() const = 0;
  // The settings OK made, into use: each as its row says (the face, the size
  // and the needle at once, the port at the next Synch).
  virtual void ApplySettings(const settings::MeterSettings& values) = 0;
  virtual bool SaveConfig() = 0;
  virtual QRect MeterFrame() const = 0;
  // The meter's place relative to the receiver window's corner.
  virtual QPoint OffsetFromReceiver() const = 0;
  // A link check on the port named, to and from the addresses of the
  // settings; none when the port does not open.
  virtual std::unique_ptr<serial::LinkCheck> StartCheck(const QString& port) = 0;
  // The open-failure box for a check of name that did not open.
  virtual QString OpenFailedText(const QString& name) const = 0;
  // The history window (with the History setting): whether there is one, and
  // its show or close.
  virtual bool HistoryAvailable() const { return false; }
  virtual void ToggleHistory() {}
};
