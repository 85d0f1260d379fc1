// The sim's CAT port: a pseudo-terminal pair in raw mode, with a symbolic link
// to its terminal side where the meter is told to look. The sim keeps the
// terminal side open too, so that the meter closing its end never hangs up
// the pair; the link goes again when the port object does.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

namespace sim {

// What stands at the link path before the sim puts its link there.
enum class ExistingLink {
  None,     // nothing: the path is free
  Stale,    // a link to a pseudo-terminal that is gone, left by an earlier run
  InUse,    // a link to a pseudo-terminal that still exists
  Foreign,  // anything else: a file, a directory, a link elsewhere
};

ExistingLink InspectLink(const QString& path);

class PtyPort {
 public:
  // The port with its link, or nothing and a one-line reason.
  static std::unique_ptr<PtyPort> Open(const QString& linkPath, QString* error);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  int MasterFd() const { return FMaster; }
  const QString& LinkPath() const { return FLinkPath; }
  const QString& TerminalPath() const { return FTerminalPath; }

  struct ReadResult {
    QByteArray bytes;
    bool hungUp = false;  // no terminal side open anywhere
  };
  // Everything queued now; never blocks.
  ReadResult ReadAvailable();
  // Never blocks: what the terminal side has no room for is dropped. Returns
  // the number of bytes written.
  long Write(QByteArrayView bytes);

 private:
  PtyPort() = default;
  bool OpenPair(QString* error);
  bool PlaceLink(const QString& linkPath, QString* error);

  int FMaster = -1;
  int FTerminal = -1;
  QString FTerminalPath;
  QString FLinkPath;  // empty until the link is in place
};

}  // namespace sim
