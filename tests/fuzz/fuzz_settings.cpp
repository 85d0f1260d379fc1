// The settings text as a user or a damaged disk may leave it: decoded into
// lines, the settings loaded from them, stored back and encoded, as a start
// and a close do. Invariants: no line is ever merged, split or lost; the next
// start reads what the close saved (as far as the 8-bit code page holds it);
// and a second round over the saved bytes gives the same bytes, so that a
// file that is saved at every close does not drift from one run to the next.
#include <cstddef>
#include <cstdint>

#include "settings/MeterSettings.h"
#include "settings/Settings.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using settings::MeterSettings;

// The texts as the file keeps them: characters outside ISO-8859-1 are "?".
MeterSettings AsSaved(MeterSettings values) {
  for (QString* text : {&values.FComPort, &values.FToCat, &values.FFromCat}) *text = QString::fromLatin1(text->toLatin1());
  return values;
}

struct TRun {
  MeterSettings Loaded;  // what the start read
  QByteArray Saved;      // what the close wrote
};

// One start and close. The load and the save skip a text of fewer than 12
// lines; the rules beneath them must keep the lines of any text, so they run
// on every input.
TRun LoadAndStore(const QByteArray& bytes) {
  QStringList lines = settings::DecodeLines(bytes);
  const qsizetype count = lines.size();
  MeterSettings loaded;
  settings::LoadSettings(lines, loaded);
  settings::StoreSettings(lines, loaded);
  fuzzing::Require(lines.size() == count, "storing the values merged, split or lost lines");
  const QByteArray saved = settings::EncodeLines(lines);
  fuzzing::Require(settings::DecodeLines(saved).size() == count, "the saved text reads back as other lines");
  return {loaded, saved};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TRun first = LoadAndStore(input);
  const TRun next = LoadAndStore(first.Saved);
  if (next.Saved != first.Saved) {
    std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", first.Saved.constData(), next.Saved.constData());
    fuzzing::Fail("a second save of the saved text changed it");
  }
  fuzzing::Require(next.Loaded == AsSaved(first.Loaded), "the next start read other settings than were saved");
  return 0;
}
