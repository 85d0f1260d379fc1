/*
 * Builds the bytes of requests to sway and makes sense of the bytes that come back. Outgoing, a
 * command builder puts a container's criteria before the command text, and Message sets the header
 * before that. Incoming, ReplyReader gathers chunks until a whole payload can be taken; a tree
 * then goes to ParseTree and a command's result to CommandError. ParseTree descends through the
 * JSON recursively and hands out either views or an error, not both. Only the reader keeps state
 * between calls.
 */
#include "platform/desktop/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cstring>

namespace platform::sway {

namespace {

// sway names the scratchpad's workspace so.
const QString kScratchpad = QStringLiteral("__i3_scratch");

// Copied rather than cast, since the length stands at offset 6 of the buffer, where a 32-bit
// number need not be aligned.
std::uint32_t ReadNumber(const char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void AppendNumber(QByteArray& out, std::uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// sway's rectangles; coordinates out of all reason read as none.
std::optional<QRect> ReadRect(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject rect = value.toObject();
  // 16777216 either way: the sums Walk makes of two such numbers still fit an int.
  constexpr double kFar = 1 << 24;
  int numbers[4];
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const QJsonValue n = rect.value(QLatin1String(names[i]));
    // One missing or unreasonable number rejects the whole rectangle, so no half-read one gets
    // out.
    if (!n.isDouble() || n.toDouble() < -kFar || n.toDouble() > kFar) return std::nullopt;
    numbers[i] = n.toInt();
  }
  return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Appends the views at and below the node, a parent before its children. The scratchpad flag is
// passed by value: once set it holds for the whole subtree, but not for the workspace's siblings.
void Walk(const QJsonObject& node, bool inScratchpad, int depth, Tree& tree) {
  // sway's trees are a handful of levels deep; a deeper one is no tree of its.
  constexpr int kDeepest = 64;
  // Ends this branch only, while the siblings are still walked; ParseTree drops whatever was
  // gathered once an error is set.
  if (depth > kDeepest) {
    tree.error = QStringLiteral("the tree is nested too deep");
    return;
  }
  const QString type = node.value(QLatin1String("type")).toString();
  if (type == QLatin1String("workspace") && node.value(QLatin1String("name")).toString() == kScratchpad)
    inScratchpad = true;
  const QJsonValue id = node.value(QLatin1String("id"));
  // A container without a pid only groups others: it gives no view, yet its children are walked
  // all the same.
  const bool view = (type == QLatin1String("con") || type == QLatin1String("floating_con")) &&
                    node.contains(QLatin1String("pid")) && id.isDouble();
  if (view) {
    const std::optional<QRect> rect = ReadRect(node.value(QLatin1String("rect")));
    const std::optional<QRect> deco = ReadRect(node.value(QLatin1String("deco_rect")));
    const std::optional<QRect> inner = ReadRect(node.value(QLatin1String("window_rect")));
    if (rect) {
      View v;
      v.con = static_cast<std::int64_t>(id.toDouble());
      const double window = node.value(QLatin1String("window")).toDouble(0);
      // A null or missing window reads as 0, and so does anything from 2^32 up, as X ids have 32
      // bits.
      v.window = window > 0 && window < 4294967296.0 ? static_cast<std::uint64_t>(window) : 0;
      v.title = node.value(QLatin1String("name")).toString();
      // The title bar lies above rect, so the frame grows upwards by its height. With rect at y
      // 100 and 500 high, a title bar of 24 and window_rect at (2, 0), the frame starts at y 76,
      // is 524 high, and the client area lies at (2, 24) in it.
      const int title = deco ? deco->height() : 0;
      v.frame = QRect(rect->left(), rect->top() - title, rect->width(), rect->height() + title);
      v.client = inner ? QPoint(inner->left(), inner->top() + title) : QPoint(0, title);
      v.hidden = inScratchpad;
      v.focused = node.value(QLatin1String("focused")).toBool();
      tree.views.push_back(v);
    }
  }
  for (const char* children : {"nodes", "floating_nodes"})
    for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
      if (child.isObject()) Walk(child.toObject(), inScratchpad, depth + 1, tree);
}

// For container 12 and "focus" this gives "[con_id=12] focus".
QByteArray ForCon(std::int64_t con, const QByteArray& command) {
  return "[con_id=" + QByteArray::number(static_cast<qlonglong>(con)) + "] " + command;
}

QByteArray Position(QPoint corner) {
  return "move absolute position " + QByteArray::number(corner.x()) + " " + QByteArray::number(corner.y());
}

}  // namespace

QByteArray Message(MessageType type, const QByteArray& payload) {
  QByteArray out(kMagic, kMagicSize);
  AppendNumber(out, static_cast<std::uint32_t>(payload.size()));
  AppendNumber(out, static_cast<std::uint32_t>(type));
  return out + payload;
}

bool ReplyReader::Feed(const QByteArray& bytes) {
  if (!FError.isEmpty()) return false;
  FBuffer.append(bytes);
  // Checks as much of the magic as has come, so a wrong stream is refused at its first wrong byte.
  // With three bytes in, only "i3-" is compared.
  const qsizetype known = std::min<qsizetype>(FBuffer.size(), kMagicSize);
  if (std::memcmp(FBuffer.constData(), kMagic, static_cast<std::size_t>(known)) != 0) {
    FError = QStringLiteral("the reply does not begin with i3-ipc");
    return false;
  }
  // Refused as soon as the header is in, before the announced payload is gathered.
  if (FBuffer.size() >= kHeaderSize && ReadNumber(FBuffer.constData() + kMagicSize) > kLongestReply) {
    FError = QStringLiteral("the reply announces %1 bytes").arg(ReadNumber(FBuffer.constData() + kMagicSize));
    return false;
  }
  return true;
}

// What follows the payload stays in the buffer as the start of the next reply. One Feed may
// complete several, so there may be more to take until none is returned.
std::optional<QByteArray> ReplyReader::Take() {
  if (!FError.isEmpty() || FBuffer.size() < kHeaderSize) return std::nullopt;
  const qsizetype length = ReadNumber(FBuffer.constData() + kMagicSize);
  if (FBuffer.size() < kHeaderSize + length) return std::nullopt;
  QByteArray payload = FBuffer.mid(kHeaderSize, length);
  FBuffer.remove(0, kHeaderSize + length);
  return payload;
}

const View* Tree::ByWindow(std::uint64_t window) const {
  if (window == 0) return nullptr;
  for (const View& v : views)
    if (v.window == window) return &v;
  return nullptr;
}

const View* Tree::Focused() const {
  for (const View& v : views)
    if (v.focused) return &v;
  return nullptr;
}

Tree ParseTree(const QByteArray& json) {
  Tree tree;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    tree.error = QStringLiteral("the tree is no JSON: %1").arg(error.errorString());
    return tree;
  }
  if (!document.isObject()) {
    tree.error = QStringLiteral("the tree is no JSON object");
    return tree;
  }
  Walk(document.object(), false, 0, tree);
  // Views gathered before the error are an incomplete tree, and a lookup in them would miss
  // windows.
  if (!tree.error.isEmpty()) tree.views.clear();
  return tree;
}

QString CommandError(const QByteArray& json) {
  const QJsonDocument document = QJsonDocument::fromJson(json);
  if (!document.isArray()) return QStringLiteral("the command's reply is no JSON list");
  for (const QJsonValue result : document.array()) {
    const QJsonObject each = result.toObject();
    // A missing success reads as false. The first failure is reported, and later ones are not
    // looked at.
    if (!each.value(QLatin1String("success")).toBool()) {
      const QString why = each.value(QLatin1String("error")).toString();
      return why.isEmpty() ? QStringLiteral("the command failed") : why;
    }
  }
  return {};
}

QByteArray MoveTo(std::int64_t con, QPoint frameCorner) { return ForCon(con, Position(frameCorner)); }

QByteArray Focus(std::int64_t con) { return ForCon(con, "focus"); }

QByteArray ToScratchpad(std::int64_t con) { return ForCon(con, "move scratchpad"); }

QByteArray FromScratchpad(std::int64_t con, QPoint frameCorner) {
  // After a comma the criteria stand for the next command too.
  return ForCon(con, "scratchpad show, " + Position(frameCorner));
}

}  // namespace platform::sway
