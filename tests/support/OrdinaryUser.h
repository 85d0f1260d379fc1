// Root passes over TIOCEXCL, file modes and file owners, which hides faults
// that every other user meets. AsOrdinaryUser runs a check as the user nobody
// in a child process when the test runs as root, and in this process
// otherwise. The check returns what failed, or an empty text when it holds.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <functional>

namespace testing {

// The user an ordinary process runs as, when the test is root.
inline uid_t OrdinaryUid() {
  const passwd* nobody = getpwnam("nobody");
  return nobody ? nobody->pw_uid : 65534;
}

inline QString AsOrdinaryUser(const std::function<QString()>& check) {
  if (geteuid() != 0) return check();
  int report[2];
  if (pipe(report) != 0) return QStringLiteral("no pipe to the child");
  const pid_t child = fork();
  if (child < 0) return QStringLiteral("no child process");
  if (child == 0) {
    close(report[0]);
    const uid_t uid = OrdinaryUid();
    const passwd* nobody = getpwuid(uid);
    const gid_t gid = nobody ? nobody->pw_gid : uid;
    QByteArray why;
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
      why = "cannot become the user nobody";
    else
      why = check().toUtf8();
    if (write(report[1], why.constData(), static_cast<size_t>(why.size())) < 0) _exit(2);
    _exit(0);
  }
  close(report[1]);
  QByteArray why;
  char chunk[256];
  ssize_t n = 0;
  while ((n = read(report[0], chunk, sizeof chunk)) > 0) why.append(chunk, n);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return QStringLiteral("the check as nobody ended abnormally");
  return QString::fromUtf8(why);
}

}  // namespace testing
