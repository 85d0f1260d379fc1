// The reply lines of the network servers as values, apart from any socket:
// a reading, what a line that is no reading says, and Gqrx's version and
// DSP state. Pure.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace sources {

// A reply line (without its line end) as a number; none for an error report
// ("RPRT -5"), an empty line or anything else that is not a plain decimal.
std::optional<double> ParseReading(QByteArrayView line);

// What a reply line that is no level says, for the lamp: the server's error
// report as it stands, or what kind of bytes came.
QString WhatCame(QByteArrayView line);

// Gqrx's reading while its DSP has never run: no signal was measured.
inline constexpr double kGqrxNoReadingDbfs = -200.0;

// Gqrx's answer to "_": its version ("Gqrx 2.17.7" or "2.17.7"), none when
// the line names none (an error report from a Gqrx too old to know "_").
struct Version {
  int major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};
std::optional<Version> ParseGqrxVersion(QByteArrayView line);
// Gqrx serves several remote clients from this version on; before it, a new
// client's connect drops the older one.
inline constexpr Version kGqrxManyClients{2, 17, 7};

// Gqrx's answer to "u DSP": whether its DSP runs; none for anything else.
std::optional<bool> ParseDspState(QByteArrayView line);

}  // namespace sources
