// What the setup dialog may do with the meter window, and nothing more: read
// and write the settings it edits, switch the face, save, see the meter's
// frame and its place on the receiver, and borrow the stopped link's port for
// the check and send on it. (The port list the window hands over at its show.)
// The meter window implements it; the dialog never sees the window's class.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/app/Application.h"
#include "serial/PollingLink.h"
#include "settings/MeterSettings.h"

// The program's texts for the Info page.
struct AboutTexts {
  QString FVersion;
  QString FName;
  QString FFirstVersion;
  QString FLastVersion;
  QString FCodeCredit;
  QString FGraphicsCredit;
  QString FAcronym;
  QString FDisclaimer;
};

class MeterAccess {
 public:
  virtual ~MeterAccess() = default;

  virtual const AboutTexts& About() const = 0;
  virtual const settings::MeterSettings& Settings() const = 0;
  virtual void SetSettings(const settings::MeterSettings& values) = 0;
  // Shows the face the settings name.
  virtual void ApplyBackground() = 0;
  virtual bool SaveConfig() = 0;
  virtual QRect MeterFrame() const = 0;
  // The meter's place relative to the receiver window's corner.
  virtual QPoint OffsetFromReceiver() const = 0;
  virtual std::unique_ptr<civ::PortLease> LeasePort(const QString& name) = 0;
  // The open-failure box for a lease of name that did not open.
  virtual QString OpenFailedText(const QString& name) const = 0;
  // The link check's read-mode query on the leased port, from the two address
  // texts; nothing is sent while the receiver is missing.
  virtual void SendModeQuery(civ::PortLease& port, const QString& toCat, const QString& fromCat) = 0;
  // The application: error boxes, pending events, sleeps.
  virtual platform::TApplication& Application() = 0;
};
