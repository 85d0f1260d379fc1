#include "settings/MeterSettings.h"

#include <optional>
#include <variant>
#include <vector>

#include "settings/Settings.h"
#include "tracking/ReceiverTitle.h"  // the receiver window's name, the title's default

namespace settings {

namespace {

using V = MeterSettings;

// A value kept as its text. With a number range, a text that is no number in
// it reads as `otherwise` instead; a valid text stays exactly as written (224
// is not turned into $E0).
struct TextValue {
  QString V::*member;
  QString byDefault;
  std::optional<Range> number;
  QString otherwise;
};

// A number. With a range, one outside it is brought to the nearer bound
// (raised to min first, then lowered to max), or, when `outsideIsDefault`,
// read as the default: an unknown kind is the plain one, not the nearest.
struct NumberValue {
  std::int32_t V::*member;
  std::int32_t byDefault;
  std::optional<Range> range;
  bool outsideIsDefault = false;
};

// A switch: on exactly when the number is `on`; written as `on` or `off`.
struct FlagValue {
  bool V::*member;
  bool byDefault;
  std::int32_t on;
  std::int32_t off;
};

using Value = std::variant<TextValue, NumberValue, FlagValue>;

struct Row {
  QString key;
  Value value;
  Applies applies;
};

Value Text(QString V::*member, const QString& byDefault) { return TextValue{member, byDefault, {}, {}}; }
// A CI-V address: a number of 0..255, else $EE.
Value Address(QString V::*member, const QString& byDefault) {
  return TextValue{member, byDefault, Range{0, 255}, QStringLiteral("$EE")};
}
Value Number(std::int32_t V::*member, std::int32_t byDefault) { return NumberValue{member, byDefault, {}}; }
Value Clamped(std::int32_t V::*member, std::int32_t byDefault, Range range) {
  return NumberValue{member, byDefault, range};
}
Value OneOf(std::int32_t V::*member, std::int32_t byDefault, Range known) {
  return NumberValue{member, byDefault, known, true};
}
Value Flag(bool V::*member, bool byDefault, std::int32_t on, std::int32_t off) {
  return FlagValue{member, byDefault, on, off};
}
// Off by default, 1 for on, 0 for off.
Value Switch(bool V::*member) { return FlagValue{member, false, 1, 0}; }

// THE SETTINGS. To add a key: one row here (its key, its value's kind, member
// and default, when a change applies), its member in MeterSettings.h (with no
// default there), its row in the README's settings table and its line in the
// installed template (tst_settings_table holds them to this table), and its
// row in tst_meter_settings_edit's KeyEdits (how an edit of it shows in the
// running meter). A key that applies at once also needs its effect in
// TFormSmeter::ApplySettings. Load, save, the take-up of an edit of the file
// and the setup dialog's ranges read the row; a file without the key never
// gets it. A line is the key's when the key is the longest one that begins it,
// so PeakHoldMs may sit beside PeakHold in any order. The order of the rows
// is the order a save writes them in; the first ten are the template's.
const std::vector<Row>& Table() {
  using A = Applies;
  static const std::vector<Row> table{
      {QStringLiteral("ComCat1"), Text(&V::FComPort, QStringLiteral("COM11")), A::AtNextSynch},
      {QStringLiteral("ToCat1"), Address(&V::FToCat, QStringLiteral("$E0")), A::AtNextSynch},
      {QStringLiteral("FromCat1"), Address(&V::FFromCat, QStringLiteral("$E1")), A::AtNextSynch},
      {QStringLiteral("ColorBackground"), Flag(&V::FOrangeBackground, false, 0, 1), A::AtOnce},
      {QStringLiteral("OffsetTop"), Number(&V::FOffsetTop, 365), A::AtNextDocking},
      {QStringLiteral("OffsetLeft"), Number(&V::FOffsetLeft, 595), A::AtNextDocking},
      {QStringLiteral("TimerInterval"), Clamped(&V::FCatInterval, 20, {5, 500}), A::AtNextSynch},
      {QStringLiteral("TimerLock"), Clamped(&V::FLockInterval, 100, {25, 500}), A::AtNextLock},
      // The window knows only free and locked; any other hand-edited number
      // would leave it with neither lock button, so it reads as free.
      {QStringLiteral("LockOn"), OneOf(&V::FLockOn, kLockFree, {kLockFree, kLocked}), A::AtOnce},
      {QStringLiteral("CheckPerseus"), Flag(&V::FCheckPerseus, false, 1, 0), A::AtOnce},
      {QStringLiteral("LevelSource"), Text(&V::FLevelSource, QStringLiteral("CAT")), A::AtNextSynch},
      {QStringLiteral("ReceiverTitle"), Text(&V::FReceiverTitle, tracking::kReceiverTitle), A::AtOnce},
      {QStringLiteral("GqrxS9Dbfs"), Text(&V::FGqrxS9Dbfs, QStringLiteral("-60")), A::AtNextSynch},
      {QStringLiteral("Readout"), Switch(&V::FReadout), A::AtOnce},
      // Direct, quasi-peak, moving coil.
      {QStringLiteral("Ballistics"), OneOf(&V::FBallistics, 0, {0, 2}), A::AtOnce},
      {QStringLiteral("PeakHold"), Switch(&V::FPeakHold), A::AtOnce},
      // A minute at most; a fall of at least 1 dB a second, so that the mark
      // always comes back to the needle.
      {QStringLiteral("PeakHoldMs"), Clamped(&V::FPeakHoldMs, 1000, {0, 60000}), A::AtOnce},
      {QStringLiteral("PeakFallDbPerS"), Clamped(&V::FPeakFallDbPerS, 20, {1, 200}), A::AtOnce},
      {QStringLiteral("MeterSize"), Clamped(&V::FMeterSize, 100, {100, 300}), A::AtOnce},  // percent
      {QStringLiteral("DarkFace"), Switch(&V::FDarkFace), A::AtOnce},
      {QStringLiteral("History"), Number(&V::FHistory, 0), A::AtOnce},  // seconds
      {QStringLiteral("HistoryPlace"), Text(&V::FHistoryPlace, {}), A::AtNextStart},
      {QStringLiteral("LevelLog"), Text(&V::FLevelLog, {}), A::AtOnce},
      {QStringLiteral("LevelLogMs"), Clamped(&V::FLevelLogMs, 0, {0, 86400000}), A::AtOnce},
      {QStringLiteral("LevelPublish"), Text(&V::FLevelPublish, {}), A::AtOnce},
      {QStringLiteral("CatScale"), Text(&V::FCatScale, QStringLiteral("receiver")), A::AtNextSynch},
      {QStringLiteral("CalibrationDb"), Text(&V::FCalibrationDb, QStringLiteral("0")), A::AtNextSynch},
  };
  return table;
}

// What each kind of value does, for a row of that kind.
struct Rules {
  void SetDefault(V& v, const TextValue& t) const { v.*t.member = t.byDefault; }
  void SetDefault(V& v, const NumberValue& n) const { v.*n.member = n.byDefault; }
  void SetDefault(V& v, const FlagValue& f) const { v.*f.member = f.byDefault; }

  void Read(V& v, const TextValue& t, const QString& line) const { v.*t.member = LineValue(line); }
  void Read(V& v, const NumberValue& n, const QString& line) const { v.*n.member = LineIntValue(line); }
  void Read(V& v, const FlagValue& f, const QString& line) const { v.*f.member = LineIntValue(line) == f.on; }

  void Check(V& v, const TextValue& t) const {
    if (!t.number) return;
    const std::optional<std::int32_t> number = ParseNumber(v.*t.member);
    if (!number || *number < t.number->min || *number > t.number->max) v.*t.member = t.otherwise;
  }
  void Check(V& v, const NumberValue& n) const {
    if (!n.range) return;
    std::int32_t& value = v.*n.member;
    const bool outside = value < n.range->min || value > n.range->max;
    if (outside && n.outsideIsDefault) {
      value = n.byDefault;
      return;
    }
    if (value < n.range->min) value = n.range->min;
    if (value > n.range->max) value = n.range->max;
  }
  void Check(V&, const FlagValue&) const {}

  QString Written(const V& v, const TextValue& t) const { return v.*t.member; }
  QString Written(const V& v, const NumberValue& n) const { return QString::number(v.*n.member); }
  QString Written(const V& v, const FlagValue& f) const { return QString::number(v.*f.member ? f.on : f.off); }

  template <typename Kind>
  bool Differs(const V& a, const V& b, const Kind& k) const {
    return a.*k.member != b.*k.member;
  }
  template <typename Kind>
  void Take(V& to, const V& from, const Kind& k) const {
    to.*k.member = from.*k.member;
  }
};

template <typename Do>
auto OnValue(const Row& row, Do&& what) {
  return std::visit([&](const auto& kind) { return what(Rules{}, kind); }, row.value);
}

// Every key of the table: the lines that read as one of them are settings,
// which the save of another key must leave reading as they do.
const QStringList& Keys() {
  static const QStringList keys = [] {
    QStringList all;
    for (const Row& row : Table()) all << row.key;
    return all;
  }();
  return keys;
}

// The row a trimmed line is the setting of: the longest key it begins with.
const Row* RowOfLine(const QString& line) {
  const Row* found = nullptr;
  for (const Row& row : Table())
    if (LineHasKey(row.key, line) && (!found || row.key.size() > found->key.size())) found = &row;
  return found;
}

const Row* RowOfKey(const QString& key) {
  for (const Row& row : Table())
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace

MeterSettings::MeterSettings() {
  for (const Row& row : Table()) OnValue(row, [this](const Rules& r, const auto& k) { r.SetDefault(*this, k); });
}

QString AppliesText(Applies applies) {
  switch (applies) {
    case Applies::AtOnce:
      return QStringLiteral("at once");
    case Applies::AtNextDocking:
      return QStringLiteral("at the next docking");
    case Applies::AtNextLock:
      return QStringLiteral("at the next Lock");
    case Applies::AtNextSynch:
      return QStringLiteral("at the next Synch");
    case Applies::AtNextStart:
      return QStringLiteral("at the next start");
  }
  return {};
}

const QList<SettingKey>& SettingKeys() {
  static const QList<SettingKey> keys = [] {
    QList<SettingKey> all;
    for (const Row& row : Table()) all.append({row.key, row.applies});
    return all;
  }();
  return keys;
}

const MeterSettings& Defaults() {
  static const MeterSettings defaults;
  return defaults;
}

QString WrittenValue(const QString& key, const MeterSettings& values) {
  const Row* row = RowOfKey(key);
  if (!row) return {};
  return OnValue(*row, [&](const Rules& r, const auto& k) { return r.Written(values, k); });
}

Range RangeOf(std::int32_t MeterSettings::*member) {
  for (const Row& row : Table())
    if (const auto* number = std::get_if<NumberValue>(&row.value); number && number->member == member && number->range)
      return *number->range;
  return {};
}

void LoadSettings(const QStringList& lines, MeterSettings& values) {
  for (const QString& raw : lines) {
    const QString line = Trim(raw);
    if (const Row* row = RowOfLine(line)) OnValue(*row, [&](const Rules& r, const auto& k) { r.Read(values, k, line); });
  }
  for (const Row& row : Table()) OnValue(row, [&](const Rules& r, const auto& k) { r.Check(values, k); });
}

MeterSettings WithChanges(MeterSettings values, const MeterSettings& before, const MeterSettings& after) {
  for (const Row& row : Table())
    OnValue(row, [&](const Rules& r, const auto& k) {
      if (r.Differs(before, after, k)) r.Take(values, after, k);
    });
  return values;
}

bool Changed(const MeterSettings& before, const MeterSettings& after, Applies applies) {
  for (const Row& row : Table())
    if (row.applies == applies &&
        OnValue(row, [&](const Rules& r, const auto& k) { return r.Differs(before, after, k); }))
      return true;
  return false;
}

void StoreSettings(QStringList& lines, const MeterSettings& values) {
  for (const Row& row : Table())
    SetConfigValue(lines, row.key, OnValue(row, [&](const Rules& r, const auto& k) { return r.Written(values, k); }),
                   Keys());
}

}  // namespace settings
