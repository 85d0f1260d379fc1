#include "platform/desktop/SessionDesktop.h"

#include <QGuiApplication>

namespace platform {

SessionDesktop::SessionDesktop() {
  const QString sway = qEnvironmentVariable("SWAYSOCK");
  // Our window is sway's to place only while it is an X11 window, as the
  // tree names it by its X11 id.
  if (!sway.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
    FSway = std::make_unique<SwayDesktop>(FX11, sway);
  if (QGuiApplication::platformName() == QLatin1String("wayland"))
    if (const std::optional<ScriptedDesktop::Host> host = ScriptedDesktop::Offered())
      FScripted = std::make_unique<ScriptedDesktop>(*host, ScriptedDesktop::ScriptPath());
}

Desktop& SessionDesktop::Chosen() {
  if (FSway) return *FSway;
  if (FScripted) return *FScripted;
  return FX11;
}

}  // namespace platform
