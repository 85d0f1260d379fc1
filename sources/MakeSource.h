// The level source the LevelSource setting names, made and aimed: the CAT
// port's CI-V link or a network server. The only place that knows which
// kinds there are.
#pragma once

#include <memory>

#include "serial/PollingLink.h"
#include "sources/CatScale.h"
#include "sources/LevelSource.h"
#include "sources/LevelSourceValue.h"

namespace sources {

// What a source is aimed at: the setting's value and what each kind reads
// of the other settings.
struct SourceAim {
  LevelSourceValue where;
  serial::PollingLink::Target cat;  // for the CAT port; its reportSilence holds for all
  double gqrxS9Dbfs = 0;
  Calibration calibration = {};  // the CAT replies' scale; the offset for all
  bool askFrequency = false;     // for the readings' consumers: at most once a second
};

// What a source is made of: the CAT port's link (the window's, which
// outlives any source), the receiver's presence test and the clock.
struct SourceParts {
  serial::PollingLink& cat;
  std::function<bool()> receiverMissing;
  Clock clock = SteadyClock();
};

std::unique_ptr<LevelSource> MakeSource(const SourceAim& aim, const SourceParts& parts);

}  // namespace sources
