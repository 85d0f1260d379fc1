// The settings template as first shipped: the defaults and two free-text
// lines, without the meter's optional settings, as older files are.
#pragma once

#include <QByteArray>

namespace testing {

inline QByteArray TemplateSettings() {
  return "S-meter settings\r\nOne setting per line\r\nComCat1=COM11;\r\nToCat1=$E0;\r\nFromCat1=$E1;\r\n"
         "ColorBackground=1;\r\nOffsetTop=365;\r\nOffsetLeft=595;\r\nTimerInterval=20;\r\nTimerLock=100;\r\n"
         "LockOn=0;\r\nCheckPerseus=0;\r\n";
}

}  // namespace testing
