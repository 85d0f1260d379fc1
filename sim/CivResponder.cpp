#include "sim/CivResponder.h"

#include <algorithm>

#include "serial/CivFrame.h"

namespace sim {

namespace {

// FE FE to from command FD: the shortest frame that says anything.
constexpr int kShortestFrame = 6;
constexpr int kMeterQuerySize = 7;  // FE FE to from 15 02 FD
constexpr int kModeQuerySize = 6;   // FE FE to from 04 FD
constexpr int kMaxLevel = 255;

std::uint8_t At(const QByteArray& frame, int pos) { return static_cast<std::uint8_t>(frame.at(pos)); }

QByteArray Reply(std::uint8_t to, std::uint8_t from, const QByteArray& body) {
  QByteArray out;
  out.append(static_cast<char>(civ::kPreamble));
  out.append(static_cast<char>(civ::kPreamble));
  out.append(static_cast<char>(to));
  out.append(static_cast<char>(from));
  out.append(body);
  out.append(static_cast<char>(civ::kEndOfMessage));
  return out;
}

QByteArray Bytes(std::initializer_list<std::uint8_t> bytes) {
  QByteArray out;
  for (std::uint8_t b : bytes) out.append(static_cast<char>(b));
  return out;
}

}  // namespace

std::optional<QByteArray> FrameAssembler::Push(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  if (FBuffer.isEmpty()) {
    if (byte == civ::kPreamble) FBuffer.append(c);
    return std::nullopt;
  }
  if (FBuffer.size() == 1) {
    // A lone FE is noise; only FE FE opens a frame.
    if (byte == civ::kPreamble) FBuffer.append(c);
    else FBuffer.clear();
    return std::nullopt;
  }
  if (byte == civ::kPreamble) {
    // More than two preamble bytes are allowed; an FE after the addresses
    // began means the frame was cut short and a new one starts.
    if (FBuffer.size() > 2) FBuffer = QByteArray(1, c);
    return std::nullopt;
  }
  FBuffer.append(c);
  if (byte == civ::kEndOfMessage) {
    QByteArray frame;
    frame.swap(FBuffer);
    return frame;
  }
  if (FBuffer.size() >= kMaxFrame) FBuffer.clear();
  return std::nullopt;
}

CivResponder::Output CivResponder::Feed(QByteArrayView bytes, const std::function<int()>& nextLevel) {
  Output out;
  FStats.bytesIn += bytes.size();
  if (FConfig.echo) out.echo = bytes.toByteArray();
  for (char c : bytes) {
    const std::optional<QByteArray> frame = FAssembler.Push(static_cast<std::uint8_t>(c));
    if (!frame) continue;
    int level = -1;
    const std::optional<QByteArray> reply = Answer(*frame, nextLevel, level);
    if (!reply) continue;
    out.replies.append(*reply);
    if (level >= 0) out.levels.append(level);
  }
  return out;
}

std::optional<QByteArray> CivResponder::Answer(const QByteArray& frame, const std::function<int()>& nextLevel,
                                               int& level) {
  if (frame.size() < kShortestFrame) {
    ++FStats.ignored;
    return std::nullopt;
  }
  const std::uint8_t to = At(frame, civ::kPosTo);
  const std::uint8_t controller = At(frame, civ::kPosFrom);
  if ((to != FConfig.address && to != kBroadcast) || controller == FConfig.address) {
    ++FStats.ignored;
    return std::nullopt;
  }
  const std::uint8_t command = At(frame, civ::kPosCommand);
  QByteArray body;
  if (command == civ::kCmdReadMeter && frame.size() == kMeterQuerySize && At(frame, civ::kPosSubCommand) == civ::kSubSMeter) {
    ++FStats.meterQueries;
    if (FConfig.silent) return std::nullopt;
    level = std::clamp(nextLevel(), 0, kMaxLevel);
    body = Bytes({civ::kCmdReadMeter, civ::kSubSMeter}) + civ::EncodeLevel(level);
  } else if (command == civ::kCmdReadMode && frame.size() == kModeQuerySize) {
    ++FStats.modeQueries;
    if (FConfig.silent) return std::nullopt;
    body = Bytes({civ::kCmdReadMode, kModeAm, kFilter1});
  } else {
    ++FStats.refused;
    if (FConfig.silent) return std::nullopt;
    body = Bytes({civ::kNak});
  }
  return Reply(controller, FConfig.address, body);
}

}  // namespace sim
