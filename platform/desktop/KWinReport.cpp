/*
 * Converts between JSON and the structs that describe windows and requests. ParseReport checks the
 * document, reads each window through ReadWindow and ReadRect, adds the screens and sorts the
 * windows by height; on failure it returns no windows and sets error, so callers should look at
 * error before trusting an empty list. Requests goes the other way and writes only the changes
 * that were asked for.
 */
#include "platform/desktop/KWinReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace platform::kwin {

namespace {

// A rectangle as [x, y, width, height] of whole numbers; none when it is not one.
std::optional<QRect> ReadRect(const QJsonValue& value) {
  // A value that is missing or not an array becomes an empty array here and fails the size test.
  const QJsonArray a = value.toArray();
  if (a.size() != 4) return std::nullopt;
  // The bound keeps later sums within int: x plus width reaches 2,000,000 at most.
  for (const QJsonValue& n : a)
    if (!n.isDouble() || n.toDouble() < -1e6 || n.toDouble() > 1e6) return std::nullopt;
  const QRect r(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
  // Zero width or height passes, so a window may have an empty frame; ParseReport drops empty
  // screens itself.
  if (r.width() < 0 || r.height() < 0) return std::nullopt;
  return r;
}

QJsonArray WriteRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::optional<Window> ReadWindow(const QJsonObject& o) {
  Window w;
  w.key = o.value(QStringLiteral("id")).toString();
  w.caption = o.value(QStringLiteral("caption")).toString();
  w.pid = o.value(QStringLiteral("pid")).toInteger();
  const std::optional<QRect> frame = ReadRect(o.value(QStringLiteral("frame")));
  const std::optional<QRect> client = ReadRect(o.value(QStringLiteral("client")));
  // Only the id and the frame are required. A missing or unreadable client area falls back to the
  // frame, and other absent members take empty, 0 or false.
  if (w.key.isEmpty() || !frame) return std::nullopt;
  w.frame = *frame;
  w.client = client.value_or(*frame);
  w.minimized = o.value(QStringLiteral("minimized")).toBool();
  w.keepAbove = o.value(QStringLiteral("keepAbove")).toBool();
  w.active = o.value(QStringLiteral("active")).toBool();
  w.dialog = o.value(QStringLiteral("dialog")).toBool();
  // Negative numbers become 0 before the cast; otherwise -1 would turn into the largest unsigned
  // value and make the window look the newest.
  w.since = static_cast<std::uint64_t>(std::max<qint64>(0, o.value(QStringLiteral("since")).toInteger()));
  w.stacking = o.value(QStringLiteral("stacking")).toInteger();
  return w;
}

}  // namespace

Report ParseReport(const QByteArray& json) {
  Report report;
  QJsonParseError parsed;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parsed);
  if (parsed.error != QJsonParseError::NoError) {
    report.error = QStringLiteral("not JSON (%1 at byte %2)").arg(parsed.errorString()).arg(parsed.offset);
    return report;
  }
  const QJsonObject top = doc.object();
  // An empty windows array is a valid report with no windows; only a missing or differently typed
  // member is an error.
  if (!doc.isObject() || !top.value(QStringLiteral("windows")).isArray()) {
    report.error = QStringLiteral("no list of windows");
    return report;
  }
  for (const QJsonValue& v : top.value(QStringLiteral("windows")).toArray()) {
    std::optional<Window> w = ReadWindow(v.toObject());
    if (!w) {
      report.error = QStringLiteral("a window without its id or frame");
      // One bad window rejects the whole report, so a caller does not mistake a partial list for
      // the full one.
      report.windows.clear();
      return report;
    }
    report.windows.push_back(std::move(*w));
  }
  // Screens are optional: a missing list or a bad rectangle is passed over without an error.
  for (const QJsonValue& v : top.value(QStringLiteral("screens")).toArray())
    if (const std::optional<QRect> r = ReadRect(v); r && !r->isEmpty()) report.screens.push_back(*r);
  // Topmost first; windows of one height keep the order they came in.
  std::stable_sort(report.windows.begin(), report.windows.end(),
                   [](const Window& a, const Window& b) { return a.stacking > b.stacking; });
  return report;
}

QByteArray Requests(const std::vector<Request>& requests) {
  QJsonArray list;
  for (const Request& r : requests) {
    QJsonObject o{{QStringLiteral("window"), r.key}};
    // The tests ask whether a value is set, not whether it is true: minimized set to false is
    // written as false, while an unset one is left out. activate has no such third state and is
    // written only when true.
    if (r.frame) o.insert(QStringLiteral("frame"), WriteRect(*r.frame));
    if (r.minimized) o.insert(QStringLiteral("minimized"), *r.minimized);
    if (r.keepAbove) o.insert(QStringLiteral("keepAbove"), *r.keepAbove);
    if (r.activate) o.insert(QStringLiteral("activate"), true);
    list.append(o);
  }
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

}  // namespace platform::kwin
