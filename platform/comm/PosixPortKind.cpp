#include "platform/comm/PosixPortKind.h"

#include <linux/major.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QList>

namespace platform::posix {

namespace {

// How many processes are looked at for a controlling terminal: far more than
// a desktop runs, and a bound on the time a hostile number of them can take.
constexpr int kProcessesLooked = 100000;

// The kinds of tty driver a port may be (the table's last column).
bool IsPortDriverType(const QByteArray& type) { return type == "serial" || type == "pty:slave"; }

// Where the table cannot be read: what the kernel's numbers say for the
// devices that must never be opened as ports.
bool IsPortByNumber(unsigned major, unsigned minor) {
  if (major == MEM_MAJOR || major == TTYAUX_MAJOR || major == PTY_MASTER_MAJOR) return false;
  if (major >= UNIX98_PTY_MASTER_MAJOR && major < UNIX98_PTY_MASTER_MAJOR + UNIX98_PTY_MAJOR_COUNT) return false;
  return !(major == TTY_MAJOR && minor < 64);  // the virtual consoles
}

// One line of /proc/tty/drivers: name, node, major, minors ("64" or "0-1048575"), type.
bool LineNames(const QByteArray& line, unsigned major, unsigned minor, bool& port) {
  const QList<QByteArray> fields = line.simplified().split(' ');
  if (fields.size() < 5 || fields[2].toUInt() != major) return false;
  const QList<QByteArray> range = fields[3].split('-');
  bool firstOk = false;
  bool lastOk = false;
  const unsigned first = range[0].toUInt(&firstOk);
  const unsigned last = range.size() > 1 ? range[1].toUInt(&lastOk) : first;
  if (!firstOk || (range.size() > 1 && !lastOk) || minor < first || minor > last) return false;
  port = IsPortDriverType(fields[4]);
  return true;
}

}  // namespace

bool IsPortDevice(dev_t device) {
  const unsigned major = ::major(device);
  const unsigned minor = ::minor(device);
  QFile drivers(QStringLiteral("/proc/tty/drivers"));
  if (!drivers.open(QIODevice::ReadOnly)) return IsPortByNumber(major, minor);
  // The most particular entries come first (/dev/tty before the consoles).
  for (const QByteArray& line : drivers.readAll().split('\n')) {
    bool port = false;
    if (LineNames(line, major, minor, port)) return port;
  }
  return false;  // no tty driver at all
}

bool IsControllingTerminal(dev_t device) {
  const unsigned major = ::major(device);
  const unsigned minor = ::minor(device);
  const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  int looked = 0;
  for (const QString& pid : processes) {
    if (!pid.front().isDigit() || ++looked > kProcessesLooked) continue;
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
    const QByteArray text = stat.read(4096);
    // After the command in parentheses (which may hold any character):
    // state, parent, group, session, then the controlling terminal.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 5) continue;
    const auto tty = static_cast<unsigned>(fields[4].toInt());  // printed signed
    if (tty == 0) continue;
    const unsigned ttyMajor = (tty >> 8) & 0xfff;
    const unsigned ttyMinor = (tty & 0xff) | ((tty >> 12) & 0xfff00);
    if (ttyMajor == major && ttyMinor == minor) return true;
  }
  return false;
}

}  // namespace platform::posix
