// The command line of nimbrel-sim, parsed without touching the system, so
// that every option and every refusal can be tested as a table.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "sim/RadioModels.h"
#include "sim/WireClock.h"

namespace sim {

enum class ModelKind { Band, Fixed, Sweep, Script };

struct SimOptions {
  QString linkPath;  // empty: the default path (serial::kStandInLink in the runtime folder)
  ModelKind model = ModelKind::Band;
  int level = 0;                   // --level
  double sweepSeconds = 10.0;      // --sweep, one full rise and fall
  QString scriptPath;              // --script, "-" for standard input
  std::optional<std::uint32_t> seed;  // none: a fresh seed per run
  int delayMs = 0;
  bool echo = false;  // --echo or --bus-echo
  int wireBaud = 0;   // --wire-baud; 0: bytes pass at once, as on a pty
  Duplex duplex = Duplex::Full;  // --wire-duplex
  bool silent = false;
  bool noise = false;
  bool refuseMeter = false;  // FA to 15 02
  int collisionEvery = 0;    // --collisions: every Nth reply jammed; 0 never
  int transceiveMs = 0;      // --transceive: a frequency broadcast this often; 0 never
  int foreignMs = 0;         // --foreign: another radio's meter reply this often; 0 never
  const RadioModel* radio = &DefaultModel();  // --model
  std::uint8_t address = 0xE0;                 // --address, else the model's
  QString logPath;                             // --log; "-" for standard output
  QString title = QStringLiteral("Perseus");
  std::optional<quint16> gqrxPort;  // --gqrx-port: Gqrx's remote control on 127.0.0.1
  QString gqrxVersion = QStringLiteral("2.17.7");  // --gqrx-version
  bool gqrxDspOff = false;                          // --gqrx-dsp-off
  bool window = true;
};

struct ParseResult {
  SimOptions options;
  bool help = false;
  QString error;  // one line; empty when the command line is good
};

// args without the program name.
ParseResult ParseOptions(const QStringList& args);

QString HelpText();

// "E0", "0xE0" or "$E0": 0..255, or nothing.
std::optional<int> ParseHexByte(const QString& text);

}  // namespace sim
