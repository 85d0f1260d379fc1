#pragma once

#include <QString>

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
