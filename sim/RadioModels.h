// The few real radios the stand-in can pose as: what it answers to the read-ID
// command, the address it listens on unless told otherwise, the range it tunes
// and whether it knows the commands that name a VFO (25 and 26), which only
// the newer transceivers do. Clients pick their command set by these. The
// newer ones also read their S-meter on a scale of their own.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace sim {

struct RadioModel {
  const char* name;   // as given to --model
  const char* label;  // as shown in the window
  std::uint8_t id;    // the answer to 19 00
  std::uint8_t address;
  bool vfoCommands;  // 25 and 26
  std::uint64_t lowestHz;
  std::uint64_t highestHz;
  bool icomScale;  // its S-meter reads on the IC-7300 family's scale: S9 at 120
};

// The model used without --model: answers every command it has, at E0.
const RadioModel& DefaultModel();

// The model called name (letter case ignored), or nullptr.
const RadioModel* FindModel(const QString& name);

QStringList ModelNames();

}  // namespace sim
