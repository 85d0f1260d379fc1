// The settings text as a user or a damaged disk may leave it: decoded into
// lines, loaded into the meter's state, stored back and encoded, as a start
// and a close do. Invariants: no line is ever merged, split or lost, and a
// second round over the saved bytes gives the same bytes, so that a file that
// is saved at every close does not drift from one run to the next.
#include <cstddef>
#include <cstdint>

#include "app/Settings.h"
#include "tests/fuzz/FuzzMeter.h"

namespace {

// The fields the settings file fills, as FormCreate leaves them.
struct TLoadedFields {
  QString ComPort, ToCat, FromCat;
  bool OrangeBackground = false, CheckPerseus = false;
  std::int32_t OffsetTop = 0, OffsetLeft = 0, CatInterval = 0, LockInterval = 0, LockOn = 0;

  static TLoadedFields Of(const TFormSmeter& m) {
    return {m.FComPort,         m.FToCat,     m.FFromCat,      m.FOrangeBackground, m.FCheckPerseus,
            m.FOffsetTop,       m.FOffsetLeft, m.FCatInterval, m.FLockInterval,     m.FLockOn};
  }
  void Into(TFormSmeter& m) const {
    m.FComPort = ComPort;
    m.FToCat = ToCat;
    m.FFromCat = FromCat;
    m.FOrangeBackground = OrangeBackground;
    m.FCheckPerseus = CheckPerseus;
    m.FOffsetTop = OffsetTop;
    m.FOffsetLeft = OffsetLeft;
    m.FCatInterval = CatInterval;
    m.FLockInterval = LockInterval;
    m.FLockOn = LockOn;
  }
};

TFormSmeter& Meter() { return *fuzzing::Fixture().Meter; }

const TLoadedFields& Defaults() {
  static const TLoadedFields defaults = TLoadedFields::Of(Meter());
  return defaults;
}

// One start and close: the bytes the close would write.
QByteArray LoadAndStore(const QByteArray& bytes) {
  TFormSmeter& m = Meter();
  Defaults().Into(m);
  m.FConfig = settings::DecodeLines(bytes);
  const qsizetype lines = m.FConfig.size();
  m.LoadConfig();
  fuzzing::Require(m.FConfig.size() == lines, "loading changed the lines");
  // SaveConfig stores only into a text of 12 lines or more; the store itself
  // must keep the lines of any text, so it runs on every input.
  m.StoreConfigValues();
  fuzzing::Require(m.FConfig.size() == lines, "storing the values merged, split or lost lines");
  const QByteArray saved = settings::EncodeLines(m.FConfig);
  fuzzing::Require(settings::DecodeLines(saved).size() == lines, "the saved text reads back as other lines");
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Defaults();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QByteArray saved = LoadAndStore(input);
  const QByteArray again = LoadAndStore(saved);
  if (again != saved) {
    std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", saved.constData(), again.constData());
    fuzzing::Fail("a second save of the saved text changed it");
  }
  return 0;
}
