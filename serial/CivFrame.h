// CI-V framing as pure functions over bytes: FE FE, destination, source,
// command, sub-command or data, FD.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace serial {

constexpr std::uint8_t kPreamble = 0xFE;
constexpr std::uint8_t kEndOfMessage = 0xFD;
constexpr std::uint8_t kCmdReadMeter = 0x15;
constexpr std::uint8_t kSubSMeter = 0x02;
constexpr std::uint8_t kCmdReadMode = 0x04;
constexpr std::uint8_t kCmdReadFrequency = 0x03;
constexpr std::uint8_t kNak = 0xFA;
constexpr std::uint8_t kAck = 0xFB;
// Sent over a frame in progress by whoever noticed a collision on the bus.
constexpr std::uint8_t kJam = 0xFC;
constexpr std::uint8_t kBroadcast = 0x00;

// Positions in a frame, counted from 0 at its first FE; the comments here
// and in the readers name positions only by these constants.
constexpr int kPosTo = 2;
constexpr int kPosFrom = 3;
constexpr int kPosCommand = 4;
constexpr int kPosSubCommand = 5;
constexpr int kPosFirstLevel = 6;
constexpr int kPosSecondLevel = 7;

// FE FE to from 15 02 FD
QByteArray MeterQuery(std::uint8_t to, std::uint8_t from);
// FE FE to from 04 FD
QByteArray ModeQuery(std::uint8_t to, std::uint8_t from);
// FE FE to from 03 FD: the operating frequency
QByteArray FrequencyQuery(std::uint8_t to, std::uint8_t from);
// The frequency in Hz of a reply to it: ten BCD digits in five bytes, lowest
// first; none for another frame or a digit that is not one.
std::optional<std::int64_t> DecodeFrequency(const QByteArray& frame);

// Two-digit BCD as the receiver sends it; nibbles are not checked.
inline int Bcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// True when frame starts FE FE, ends FD and carries 15 02 at kPosCommand and
// kPosSubCommand.
bool IsMeterReply(const QByteArray& frame);
// The level of a meter reply: -1 when the first level byte is above 0x99.
int DecodeMeterLevel(const QByteArray& frame);

// The level as the receiver encodes it: 00 00 to 02 55.
QByteArray EncodeLevel(int level);

}  // namespace serial
