// The settings text as a user or a damaged disk may leave it: decoded into
// lines, loaded into the meter's state, stored back and encoded, as a start
// and a close do. Invariants: no line is ever merged, split or lost; the next
// start reads what the close saved (as far as the 8-bit code page holds it);
// and a second round over the saved bytes gives the same bytes, so that a
// file that is saved at every close does not drift from one run to the next.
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
  // The texts as the file keeps them: characters outside ISO-8859-1 are "?".
  TLoadedFields AsSaved() const {
    TLoadedFields saved = *this;
    for (QString* text : {&saved.ComPort, &saved.ToCat, &saved.FromCat}) *text = QString::fromLatin1(text->toLatin1());
    return saved;
  }
  bool operator==(const TLoadedFields&) const = default;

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

struct TRun {
  TLoadedFields Loaded;  // what the start read
  QByteArray Saved;      // what the close wrote
};

// One start and close.
TRun LoadAndStore(const QByteArray& bytes) {
  TFormSmeter& m = Meter();
  Defaults().Into(m);
  m.FConfig = settings::DecodeLines(bytes);
  const qsizetype lines = m.FConfig.size();
  m.LoadConfig();
  fuzzing::Require(m.FConfig.size() == lines, "loading changed the lines");
  const TLoadedFields loaded = TLoadedFields::Of(m);
  // SaveConfig stores only into a text of 12 lines or more; the store itself
  // must keep the lines of any text, so it runs on every input.
  m.StoreConfigValues();
  fuzzing::Require(m.FConfig.size() == lines, "storing the values merged, split or lost lines");
  const QByteArray saved = settings::EncodeLines(m.FConfig);
  fuzzing::Require(settings::DecodeLines(saved).size() == lines, "the saved text reads back as other lines");
  return {loaded, saved};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Defaults();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TRun first = LoadAndStore(input);
  const TRun next = LoadAndStore(first.Saved);
  if (next.Saved != first.Saved) {
    std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", first.Saved.constData(), next.Saved.constData());
    fuzzing::Fail("a second save of the saved text changed it");
  }
  fuzzing::Require(next.Loaded == first.Loaded.AsSaved(), "the next start read other settings than were saved");
  return 0;
}
