// One meter window for the whole of a fuzzing process, on the offscreen
// platform with simulated ports and desktop, in a scratch folder of its own.
// Building a window per input would spend the run on widgets instead of on
// the input; the targets reset what they use before each input instead.
#pragma once

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/support/MeterFixture.h"

namespace fuzzing {

inline testing::MeterFixture& Fixture() {
  static int argc = 1;
  static char name[] = "nimbrel-fuzz";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the process ends with the fuzzer, and widgets that
  // outlive their application at exit would only add noise.
  static QApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    return new QApplication(argc, argv);
  }();
  // The fixture works in a scratch folder; the fuzzer's own paths (inputs,
  // corpus, findings) are relative to the folder it was started in.
  static testing::MeterFixture* fixture = [] {
    const QString started = QDir::currentPath();
    auto* made = new testing::MeterFixture();
    QDir::setCurrent(started);
    return made;
  }();
  Q_UNUSED(application);
  return *fixture;
}

// A broken invariant is a finding: abort, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "nimbrel-fuzz: invariant broken: %s\n", what);
  std::abort();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Fail(what);
}

}  // namespace fuzzing
