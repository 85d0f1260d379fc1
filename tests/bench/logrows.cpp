// The level log's cost per row: N readings handed to a log on a file in the
// folder given, as the window hands them (each on the caller's thread), then
// the log closed (its writer done). Prints the caller's time per row and the
// whole process's CPU per row, the writer thread's included.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>

#include "measure/LevelLog.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: nimbrel-bench-logrows FOLDER ROWS\n");
    return 2;
  }
  const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench-%Y-%m-%d.csv"));
  const int rows = std::atoi(argv[2]);
  const qint64 start = 1798886823000;
  double handed = 0;
  const double cpuBefore = CpuSeconds();
  {
    measure::LevelLog log(path, std::nullopt, [](const QString& file, const QString& why) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(why));
    });
    for (int i = 0; i < rows; ++i) {
      const measure::Reading reading =
          measure::ReadingOf(start + i * 40, 21 + i % 170, 14074000, QStringLiteral("/run/user/1000/nimbrel/com5"));
      const auto t0 = std::chrono::steady_clock::now();
      log.Take(reading);
      handed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  }
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("take_us_per_row=%.3f cpu_us_per_row=%.3f rows=%d\n", handed * 1e6 / rows, cpu * 1e6 / rows, rows);
  return 0;
}
