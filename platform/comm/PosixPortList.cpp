// The sources of port names on Linux. None of them opens a device: they read
// directory entries, links and small sysfs attributes only, so listing is
// quick whatever hangs behind a port.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/comm/PosixComm.h"
#include "platform/comm/PosixPortKind.h"

namespace platform {

namespace {

// The serial core's port type for "no UART here" (PORT_UNKNOWN).
constexpr int kNoUart = 0;
// The legacy PC driver registers its ttyS ports whether or not a UART answers.
const QString kLegacyUartDriver = QStringLiteral("serial8250");
// The numbers worth an open probe, per family.
constexpr int kProbedPerFamily = 32;
// The bridges' folder is looked at this far: one bridge per COM port is a
// handful, and a folder filled with links must not make the start wait.
constexpr int kBridgeLinksLooked = 256;

QStringList Entries(const QString& dir, const QStringList& patterns = {}) {
  return QDir(dir).entryList(patterns, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The port type the serial core reports, or -1 when there is none to read.
int PortType(const QString& ttyDir) {
  QFile type(ttyDir + QStringLiteral("/type"));
  if (!type.open(QIODevice::ReadOnly)) return -1;
  bool ok = false;
  const int value = type.readAll().trimmed().toInt(&ok);
  return ok ? value : -1;
}

// Whether a /sys/class/tty entry has a device with a driver and, for a
// serial-core port, a UART behind it.
bool HasHardware(const QString& ttyDir) {
  const QFileInfo driver(ttyDir + QStringLiteral("/device/driver"));
  if (!driver.exists()) return false;
  const int type = PortType(ttyDir);
  if (type == kNoUart) return false;
  return !(type < 0 && QFileInfo(driver.canonicalFilePath()).fileName() == kLegacyUartDriver);
}

// A symbolic link whose target is a port device: the end of a pty pair that
// socat or the stand-in put there. A link left behind by a bridge that ended
// points at nothing, and one to another kind of device (/dev/null,
// /dev/kmsg) is no port: both are left out.
bool IsLinkToTerminal(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat link {};
  struct stat target {};
  return ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(native.constData(), &target) == 0 &&
         S_ISCHR(target.st_mode) && posix::IsPortDevice(target.st_rdev);
}

}  // namespace

QStringList PosixComm::HardwarePorts() {
  const QString classDir = FSysRoot + QStringLiteral("/class/tty");
  QStringList ports;
  for (const QString& name : Entries(classDir))
    if (HasHardware(classDir + u'/' + name) && QFileInfo::exists(FDevRoot + u'/' + name)) ports << name;
  return ports;
}

QStringList PosixComm::ConfiguredPorts() {
  QStringList ports;
  // tty0tty's virtual null-modem pairs
  for (const QString& name : Entries(FDevRoot, {QStringLiteral("tnt*")})) ports << name;
  // udev's stable names, by their full path; a link whose device is gone is left out
  const QString byId = FDevRoot + QStringLiteral("/serial/by-id/");
  for (const QString& name : Entries(byId))
    if (QFileInfo::exists(byId + name)) ports << byId + name;
  return ports;
}

QStringList PosixComm::ProbeCandidates() {
  QStringList ports;
  for (const QString& family : {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")})
    for (int n = 0; n < kProbedPerFamily; ++n) {
      const QString name = family + QString::number(n);
      if (QFileInfo::exists(FDevRoot + u'/' + name)) ports << name;
    }
  return ports;
}

QString RuntimeFile(const QString& runtimeDir, unsigned uid, const QString& name) {
  if (!runtimeDir.isEmpty() && QDir(runtimeDir).exists()) return QDir(runtimeDir).filePath(name);
  const QFileInfo file(name);
  return QStringLiteral("/tmp/%1-%2.%3").arg(file.completeBaseName()).arg(uid).arg(file.suffix());
}

QString RuntimeFile(const QString& name) { return RuntimeFile(qEnvironmentVariable("XDG_RUNTIME_DIR"), ::getuid(), name); }

QStringList PosixComm::LinkPorts() {
  QStringList candidates;
  const bool ownPath = QDir::isAbsolutePath(FLinks.folder);
  if ((ownPath || !FRuntimeDir.isEmpty()) && !FLinks.folder.isEmpty()) {
    QDirIterator bridges(ownPath ? FLinks.folder : FRuntimeDir + u'/' + FLinks.folder,
                         QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (bridges.hasNext() && candidates.size() < kBridgeLinksLooked) candidates << bridges.next();
  }
  if (!FLinks.link.isEmpty()) candidates << RuntimeFile(FRuntimeDir, ::getuid(), FLinks.link);
  QStringList links;
  for (const QString& path : candidates)
    if (IsLinkToTerminal(path)) links << path;
  return links;
}

}  // namespace platform
