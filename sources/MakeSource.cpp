/*
 * Picks the source by the setting's kind and aims it before handing it out, so the caller gets it
 * ready to start.
 */
#include "sources/MakeSource.h"

#include "sources/CatSource.h"
#include "sources/NetworkSource.h"

namespace sources {

std::unique_ptr<LevelSource> MakeSource(const SourceAim& aim, const SourceParts& parts) {
  if (aim.where.kind == SourceKind::Cat) {
    auto cat = std::make_unique<CatSource>(parts.cat, parts.receiverMissing);
    cat->Aim(aim.cat, aim.calibration);
    cat->AskFrequency(aim.askFrequency);
    return cat;
  }
  auto network = std::make_unique<NetworkSource>(parts.receiverMissing, parts.clock);
  // Only the dB offset goes along: the scale table is for raw CAT readings.
  network->Aim({aim.where, aim.gqrxS9Dbfs, aim.cat.reportSilence, aim.calibration.offsetDb, aim.askFrequency});
  return network;
}

}  // namespace sources
