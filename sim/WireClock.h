// The pace of a serial line, as pure arithmetic: at a baud rate each byte
// takes ten bit times (a start bit, eight data bits, a stop bit) to go over
// the wire, and is whole at the far end only once its last bit is there.
// Full duplex (a USB cable, RS-232) has a wire each way; half duplex (a CI-V
// bus) has one wire for both, so that what one side sends waits behind what
// is on the wire already. The stand-in hands the meter's bytes to its
// responder, and its own to the meter, no faster than the line would.
#pragma once

#include <QtGlobal>

namespace sim {

enum class Duplex { Full, Half };

class WireClock {
 public:
  static constexpr int kBitsPerByte = 10;

  WireClock(int baud, Duplex duplex) : FByteNs(kBitsPerByte * 1'000'000'000LL / baud), FDuplex(duplex) {}

  qint64 ByteNs() const { return FByteNs; }
  Duplex Mode() const { return FDuplex; }

  // When a byte put on the wire at nowNs, towards us (Inbound) or from us
  // (Outbound), is whole at the far end, behind the bytes on the same wire.
  qint64 Inbound(qint64 nowNs) { return Take(FDuplex == Duplex::Half ? FBus : FIn, nowNs); }
  qint64 Outbound(qint64 nowNs) { return Take(FDuplex == Duplex::Half ? FBus : FOut, nowNs); }

 private:
  qint64 Take(qint64& wireFree, qint64 nowNs) const {
    wireFree = qMax(wireFree, nowNs) + FByteNs;
    return wireFree;
  }

  qint64 FByteNs;
  Duplex FDuplex;
  qint64 FIn = 0;   // when each wire is free again
  qint64 FOut = 0;
  qint64 FBus = 0;  // the one wire of half duplex
};

}  // namespace sim
