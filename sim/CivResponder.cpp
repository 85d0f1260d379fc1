#include "sim/CivResponder.h"

#include <algorithm>
#include <array>

#include "serial/CivFrame.h"

namespace sim {

namespace {

// FE FE to from command FD: the shortest frame that says anything.
constexpr int kShortestFrame = 6;
constexpr int kPosData = serial::kPosCommand + 1;
constexpr int kMaxLevel = 255;
// Replies whose echo may still come back; more are never in flight at once.
constexpr std::size_t kMaxAwaitedEchoes = 8;

constexpr std::uint8_t kCmdSendFrequency = 0x00;  // transceive: obeyed without a reply
constexpr std::uint8_t kCmdSendMode = 0x01;
constexpr std::uint8_t kCmdReadFrequency = 0x03;
constexpr std::uint8_t kCmdSetFrequency = 0x05;
constexpr std::uint8_t kCmdSetMode = 0x06;
constexpr std::uint8_t kCmdSelectVfo = 0x07;
constexpr std::uint8_t kCmdSplit = 0x0F;
constexpr std::uint8_t kCmdLevel = 0x14;
constexpr std::uint8_t kSubKeySpeed = 0x0C;
constexpr std::uint8_t kCmdMemory = 0x1A;
constexpr std::uint8_t kSubFilterWidth = 0x03;
constexpr int kJamBytes = 3;
// A jammed reply keeps FE FE to from, the command, the sub-command and one
// data byte: as far as a meter reply's first level byte.
constexpr int kBytesBeforeJam = serial::kPosFirstLevel + 1;
constexpr std::uint8_t kCmdReadId = 0x19;
constexpr std::uint8_t kSubId = 0x00;
constexpr std::uint8_t kCmdVfoFrequency = 0x25;
constexpr std::uint8_t kCmdVfoMode = 0x26;
constexpr std::uint8_t kSubSelectedVfo = 0x00;
constexpr std::uint8_t kSubUnselectedVfo = 0x01;

constexpr std::uint8_t kVfoA = 0x00;
constexpr std::uint8_t kVfoB = 0x01;
constexpr std::uint8_t kVfoEqualize = 0xA0;  // the unselected VFO takes the selected one's setting
constexpr std::uint8_t kVfoExchange = 0xB0;

std::uint8_t At(QByteArrayView bytes, qsizetype pos) { return static_cast<std::uint8_t>(bytes[pos]); }

QByteArray Bytes(std::initializer_list<std::uint8_t> bytes) {
  QByteArray out;
  for (std::uint8_t b : bytes) out.append(static_cast<char>(b));
  return out;
}

QByteArray Frame(std::uint8_t to, std::uint8_t from, const QByteArray& body) {
  return Bytes({serial::kPreamble, serial::kPreamble, to, from}) + body + Bytes({serial::kEndOfMessage});
}

// The filter width as an IC-7300 numbers it in 1A 03: in AM 200 Hz steps
// from 200 Hz (index 0), otherwise 50 Hz steps up to 500 Hz (0 to 9) and
// then 100 Hz steps (10 is 600 Hz). The widths are its defaults for FIL1 to
// FIL3, until 1A 03 sets another. None in FM, where the radio has no such
// setting.
std::optional<int> FilterWidthIndex(const VfoSetting& vfo) {
  if (vfo.widthIndex >= 0) return vfo.widthIndex;
  auto ssb = [](int hz) { return hz <= 500 ? hz / 50 - 1 : hz / 100 + 4; };
  const std::size_t fil = std::size_t(std::clamp<int>(vfo.filter, 1, 3) - 1);
  const std::array<int, 3> am = {9000, 6000, 3000}, voice = {3000, 2400, 1800}, cw = {1200, 500, 250},
                           rtty = {2400, 500, 250};
  switch (vfo.mode) {
    case Mode::Am: return am.at(fil) / 200 - 1;
    case Mode::Lsb:
    case Mode::Usb: return ssb(voice.at(fil));
    case Mode::Cw:
    case Mode::CwR: return ssb(cw.at(fil));
    case Mode::Rtty:
    case Mode::RttyR: return ssb(rtty.at(fil));
    case Mode::Fm:
    case Mode::Wfm: break;
  }
  return std::nullopt;
}

// Readings a transceiver gives that the stand-in never changes, as an
// IC-7300 at its defaults answers them: what control programs ask at start
// and again while they run. The request (command and sub-command) and what
// follows it in the answer. Setting any of them is refused.
struct FixedReading {
  std::initializer_list<std::uint8_t> request;
  std::initializer_list<std::uint8_t> value;
};
const FixedReading kFixedReadings[] = {
    {{0x1C, 0x00}, {0x00}},        // transmitting: no
    {{0x16, 0x02}, {0x00}},        // preamplifier off
    {{0x11}, {0x00}},              // attenuator off
    {{0x14, 0x02}, {0x02, 0x55}},  // RF gain at its top
    {{0x14, 0x07}, {0x01, 0x28}},  // twin passband tuning, inner, centred
    {{0x14, 0x08}, {0x01, 0x28}},  // and outer
    {{0x14, 0x0A}, {0x01, 0x28}},  // RF power, half
    {{0x1A, 0x06}, {0x00, 0x00}},  // data mode off
};

std::optional<QByteArray> Reading(std::uint8_t command, QByteArrayView data) {
  const QByteArray request = Bytes({command}) + data.toByteArray();
  for (const FixedReading& r : kFixedReadings)
    if (request == Bytes(r.request)) return request + Bytes(r.value);
  return std::nullopt;
}

// The highest width index 1A 03 takes in the mode: 10 kHz in AM, 3.6 kHz else.
int HighestWidthIndex(Mode mode) { return mode == Mode::Am ? 49 : 40; }

bool IsBcd(std::uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

// A level as 14 xx carries it: 00 00 to 02 55 in four BCD digits.
std::optional<int> DecodeLevel(QByteArrayView two) {
  if (!IsBcd(At(two, 0)) || !IsBcd(At(two, 1))) return std::nullopt;
  const int value = serial::Bcd(At(two, 0)) * 100 + serial::Bcd(At(two, 1));
  if (value > kMaxLevel) return std::nullopt;
  return value;
}

QByteArray Bcd(int value) { return Bytes({static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10))}); }

QByteArray ModeBytes(const VfoSetting& vfo) { return Bytes({static_cast<std::uint8_t>(vfo.mode), vfo.filter}); }

// Mode, then optionally the filter; FIL1 when it is left out.
bool SetMode(VfoSetting& vfo, QByteArrayView data) {
  if (data.isEmpty() || data.size() > 2) return false;
  const std::optional<Mode> mode = ModeFromByte(At(data, 0));
  const std::uint8_t filter = data.size() > 1 ? At(data, 1) : 1;
  if (!mode || !IsFilter(filter)) return false;
  vfo.mode = *mode;
  vfo.filter = filter;
  vfo.data = false;
  vfo.widthIndex = -1;
  return true;
}

// The VFO that 25 and 26 name in their first data byte: 00 the selected one,
// 01 the other; none for anything else.
VfoSetting* NamedVfo(ReceiverState& state, QByteArrayView data) {
  if (data.isEmpty()) return nullptr;
  if (At(data, 0) == kSubSelectedVfo) return &state.Selected();
  if (At(data, 0) == kSubUnselectedVfo) return &state.Unselected();
  return nullptr;
}

}  // namespace

std::optional<QByteArray> FrameAssembler::Push(std::uint8_t byte) {
  const std::optional<QByteArray> scanned = FScanner.Push(byte);
  if (!scanned) return std::nullopt;
  return Accept(*scanned);
}

std::optional<QByteArray> FrameAssembler::Accept(const QByteArray& scanned) {
  const qsizetype start = serial::LastPreamble(scanned);
  if (start < 0) return std::nullopt;
  QByteArray frame = scanned.mid(start);
  if (frame.size() > kMaxFrame) return std::nullopt;
  if (frame.indexOf(static_cast<char>(serial::kPreamble), 2) >= 0) return std::nullopt;
  return frame;
}

CivResponder::Output CivResponder::Feed(QByteArrayView bytes, const std::function<int()>& nextLevel) {
  Output out;
  FStats.bytesIn += bytes.size();
  if (FConfig.echo) out.echo = bytes.toByteArray();
  for (char c : bytes) {
    const std::optional<QByteArray> frame = FAssembler.Push(static_cast<std::uint8_t>(c));
    if (!frame) continue;
    const Outcome outcome = Judge(*frame, nextLevel);
    out.heard.append({*frame, outcome.verdict});
    if (outcome.verdict == Verdict::Refused) ++FStats.refused;
    if (!outcome.body || FConfig.silent) continue;
    out.replies.append(Jammed(Frame(At(*frame, serial::kPosFrom), FConfig.address, *outcome.body)));
    if (outcome.level >= 0) out.levels.append(outcome.level);
  }
  // These replies go out once this read is dealt with: only frames read
  // later can be their echo. A jammed one never comes back whole.
  for (const QByteArray& reply : out.replies)
    if (reply.endsWith(char(serial::kEndOfMessage))) FAwaitedEchoes.push_back(reply);
  while (FAwaitedEchoes.size() > kMaxAwaitedEchoes) FAwaitedEchoes.pop_front();
  return out;
}

QByteArray CivResponder::Jammed(const QByteArray& reply) {
  if (FConfig.collisionEvery <= 0 || ++FRepliesMade % FConfig.collisionEvery != 0) return reply;
  ++FStats.jammed;
  const qsizetype kept = std::min<qsizetype>(kBytesBeforeJam, reply.size() - 1);
  return reply.left(kept) + QByteArray(kJamBytes, char(serial::kJam));
}

QByteArray CivResponder::TransceiveFrame() const {
  return Frame(serial::kBroadcast, FConfig.address, Bytes({kCmdSendFrequency}) + EncodeFrequency(FState.Selected().hz));
}

QByteArray CivResponder::ForeignMeterReply() {
  return Frame(kForeignController, kForeignRadio,
               Bytes({serial::kCmdReadMeter, serial::kSubSMeter}) + serial::EncodeLevel(kForeignLevel));
}

bool CivResponder::IsOwnEcho(const QByteArray& frame) {
  // On a looped bus our replies come back in order before any other frame;
  // once another frame is heard, no older reply can still be on its way.
  const bool echo = !FAwaitedEchoes.empty() && FAwaitedEchoes.front() == frame;
  if (echo) FAwaitedEchoes.pop_front();
  else FAwaitedEchoes.clear();
  return echo;
}

CivResponder::Outcome CivResponder::Judge(const QByteArray& frame, const std::function<int()>& nextLevel) {
  if (frame.size() < kShortestFrame) {
    ++FStats.ignored;
    return {Verdict::TooShort, std::nullopt};
  }
  if (IsOwnEcho(frame)) {
    ++FStats.ignored;
    return {Verdict::OwnEcho, std::nullopt};
  }
  const std::uint8_t to = At(frame, serial::kPosTo);
  if (to != FConfig.address && to != serial::kBroadcast) {
    ++FStats.ignored;
    return {Verdict::NotForUs, std::nullopt};
  }
  const QByteArrayView data = QByteArrayView(frame).sliced(kPosData, frame.size() - kPosData - 1);
  Outcome outcome = Obey(At(frame, serial::kPosCommand), data, nextLevel);
  if (outcome.verdict == Verdict::Refused) outcome.body = Bytes({serial::kNak});
  return outcome;
}

CivResponder::Outcome CivResponder::Obey(std::uint8_t command, QByteArrayView data,
                                         const std::function<int()>& nextLevel) {
  const Outcome refused{Verdict::Refused, std::nullopt};
  const Outcome ack{Verdict::Obeyed, Bytes({serial::kAck})};
  VfoSetting& vfo = FState.Selected();
  if (command == serial::kCmdReadMeter) {
    if (data.size() != 1 || At(data, 0) != serial::kSubSMeter) return refused;
    ++FStats.meterQueries;
    if (FConfig.refuseMeter) return refused;
    if (FConfig.silent) return {Verdict::Answered, std::nullopt};
    const int level = std::clamp(nextLevel(), 0, kMaxLevel);
    return {Verdict::Answered, Bytes({serial::kCmdReadMeter, serial::kSubSMeter}) + serial::EncodeLevel(level), level};
  }
  if (command == serial::kCmdReadMode) {
    if (!data.isEmpty()) return refused;
    ++FStats.modeQueries;
    return {Verdict::Answered, Bytes({serial::kCmdReadMode}) + ModeBytes(vfo)};
  }
  Outcome outcome = refused;
  switch (command) {
    case kCmdSendFrequency:
      if (SetFrequency(vfo, data)) outcome = {Verdict::Obeyed, std::nullopt};
      break;
    case kCmdSendMode:
      if (SetMode(vfo, data)) outcome = {Verdict::Obeyed, std::nullopt};
      break;
    case kCmdReadFrequency:
      if (data.isEmpty()) outcome = {Verdict::Answered, Bytes({kCmdReadFrequency}) + EncodeFrequency(vfo.hz)};
      break;
    case kCmdSetFrequency:
      if (SetFrequency(vfo, data)) outcome = ack;
      break;
    case kCmdSetMode:
      if (SetMode(vfo, data)) outcome = ack;
      break;
    case kCmdSelectVfo:
      outcome = Vfo(data);
      break;
    case kCmdReadId:
      if (data.size() == 1 && At(data, 0) == kSubId)
        outcome = {Verdict::Answered, Bytes({kCmdReadId, kSubId, FConfig.model->id})};
      break;
    case kCmdVfoFrequency:
      if (FConfig.model->vfoCommands) outcome = VfoFrequency(data);
      break;
    case kCmdVfoMode:
      if (FConfig.model->vfoCommands) outcome = VfoMode(data);
      break;
    case kCmdSplit:
    case kCmdLevel:
    case kCmdMemory:
      if (FConfig.model->vfoCommands) outcome = Transceiver(command, data);
      break;
    default:
      if (!FConfig.model->vfoCommands) break;
      if (const std::optional<QByteArray> reading = Reading(command, data)) outcome = {Verdict::Answered, *reading};
      break;
  }
  if (outcome.verdict != Verdict::Refused) ++FStats.commands;
  return outcome;
}

bool CivResponder::SetFrequency(VfoSetting& vfo, QByteArrayView data) const {
  const std::optional<std::uint64_t> hz = DecodeFrequency(data);
  if (!hz || *hz < FConfig.model->lowestHz || *hz > FConfig.model->highestHz) return false;
  vfo.hz = *hz;
  return true;
}

// What the transceivers among the models answer besides tuning, and control
// programs ask and set at start: split (0F), the key speed (14 0C) and the
// filter width (1A 03).
CivResponder::Outcome CivResponder::Transceiver(std::uint8_t command, QByteArrayView data) {
  const Outcome refused{Verdict::Refused, std::nullopt};
  const Outcome ack{Verdict::Obeyed, Bytes({serial::kAck})};
  if (command == kCmdSplit) {
    if (data.isEmpty()) return {Verdict::Answered, Bytes({kCmdSplit, std::uint8_t(FState.split ? 1 : 0)})};
    if (data.size() != 1 || At(data, 0) > 1) return refused;
    FState.split = At(data, 0) == 1;
    return ack;
  }
  if (const std::optional<QByteArray> reading = Reading(command, data)) return {Verdict::Answered, *reading};
  if (command == kCmdLevel) {
    if (data.isEmpty() || At(data, 0) != kSubKeySpeed) return refused;
    if (data.size() == 1) return {Verdict::Answered, Bytes({kCmdLevel, kSubKeySpeed}) + serial::EncodeLevel(FState.keySpeed)};
    const std::optional<int> speed = data.size() == 3 ? DecodeLevel(data.sliced(1)) : std::nullopt;
    if (!speed) return refused;
    FState.keySpeed = *speed;
    return ack;
  }
  if (data.isEmpty() || data.size() > 2 || At(data, 0) != kSubFilterWidth) return refused;
  VfoSetting& vfo = FState.Selected();
  const std::optional<int> index = FilterWidthIndex(vfo);
  if (!index) return refused;
  if (data.size() == 1) return {Verdict::Answered, Bytes({kCmdMemory, kSubFilterWidth}) + Bcd(*index)};
  const std::uint8_t wanted = At(data, 1);
  if (!IsBcd(wanted) || serial::Bcd(wanted) > HighestWidthIndex(vfo.mode)) return refused;
  vfo.widthIndex = serial::Bcd(wanted);
  return ack;
}

CivResponder::Outcome CivResponder::Vfo(QByteArrayView data) {
  const Outcome ack{Verdict::Obeyed, Bytes({serial::kAck})};
  // Bare 07 selects VFO (rather than memory) operation, the only one there is.
  if (data.isEmpty()) return ack;
  if (data.size() != 1) return {Verdict::Refused, std::nullopt};
  switch (At(data, 0)) {
    case kVfoA: FState.selected = 0; return ack;
    case kVfoB: FState.selected = 1; return ack;
    case kVfoEqualize: FState.Unselected() = FState.Selected(); return ack;
    case kVfoExchange: std::swap(FState.vfo[0], FState.vfo[1]); return ack;
    default: return {Verdict::Refused, std::nullopt};
  }
}

// 25 00 / 25 01: the selected or the unselected VFO's frequency, read
// without data and set with it.
CivResponder::Outcome CivResponder::VfoFrequency(QByteArrayView data) {
  VfoSetting* const vfo = NamedVfo(FState, data);
  if (!vfo) return {Verdict::Refused, std::nullopt};
  const std::uint8_t which = At(data, 0);
  if (data.size() == 1) return {Verdict::Answered, Bytes({kCmdVfoFrequency, which}) + EncodeFrequency(vfo->hz)};
  if (!SetFrequency(*vfo, data.sliced(1))) return {Verdict::Refused, std::nullopt};
  return {Verdict::Obeyed, Bytes({serial::kAck})};
}

// 26 00 / 26 01: mode, data mode (00 off, 01 on) and filter of either VFO.
CivResponder::Outcome CivResponder::VfoMode(QByteArrayView data) {
  VfoSetting* const vfo = NamedVfo(FState, data);
  if (!vfo) return {Verdict::Refused, std::nullopt};
  const std::uint8_t which = At(data, 0);
  if (data.size() == 1)
    return {Verdict::Answered, Bytes({kCmdVfoMode, which, static_cast<std::uint8_t>(vfo->mode),
                                      static_cast<std::uint8_t>(vfo->data ? 1 : 0), vfo->filter})};
  const QByteArrayView setting = data.sliced(1);
  const std::optional<Mode> mode = ModeFromByte(At(setting, 0));
  const std::uint8_t dataMode = setting.size() > 1 ? At(setting, 1) : 0;
  const std::uint8_t filter = setting.size() > 2 ? At(setting, 2) : 1;
  if (setting.size() > 3 || !mode || dataMode > 1 || !IsFilter(filter)) return {Verdict::Refused, std::nullopt};
  *vfo = {vfo->hz, *mode, filter, dataMode == 1, -1};
  return {Verdict::Obeyed, Bytes({serial::kAck})};
}

}  // namespace sim
