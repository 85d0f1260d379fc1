#include "sim/RadioModels.h"

#include <array>

namespace sim {

namespace {

// Addresses and IDs are the makers' factory settings; a real radio answers
// 19 00 with its default address, whatever address it was set to.
constexpr std::array<RadioModel, 4> kModels = {{
    {"default", "CI-V receiver", 0xE0, 0xE0, true, 10'000, 30'000'000, false},
    {"ic7300", "IC-7300", 0x94, 0x94, true, 30'000, 74'800'000, true},
    {"icr8600", "IC-R8600", 0x96, 0x96, false, 10'000, 3'000'000'000, true},
    {"icr75", "IC-R75", 0x5A, 0x5A, false, 30'000, 60'000'000, false},
}};

}  // namespace

const RadioModel& DefaultModel() { return kModels.front(); }

const RadioModel* FindModel(const QString& name) {
  for (const RadioModel& m : kModels)
    if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

QStringList ModelNames() {
  QStringList names;
  for (const RadioModel& m : kModels) names << QLatin1String(m.name);
  return names;
}

}  // namespace sim
