// sway's IPC, the small part the meter speaks: a message is the magic
// "i3-ipc", the payload's length and the message type (each a 32-bit number
// in the machine's byte order), then the payload; a reply has the same
// header. The tree (get_tree) is read into the views the meter needs: each
// window's container, its X11 window, its frame and where its client area
// lies in it, and whether it is hidden in the scratchpad. Pure functions over
// bytes; the socket is SwayDesktop's.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::sway {

enum class MessageType : std::uint32_t { RunCommand = 0, GetTree = 4 };

inline constexpr char kMagic[] = "i3-ipc";
inline constexpr int kMagicSize = 6;
inline constexpr int kHeaderSize = kMagicSize + 8;
// A reply longer than this is no reply of sway's (a tree of a thousand
// windows is some megabytes).
inline constexpr std::uint32_t kLongestReply = 64u << 20;

QByteArray Message(MessageType type, const QByteArray& payload);

// Gathers a reply from the bytes as they arrive.
class ReplyReader {
 public:
  // Takes bytes; false once the stream is no IPC stream (then Error says why).
  bool Feed(const QByteArray& bytes);
  // The first whole reply's payload, taken out; none while it is incomplete.
  std::optional<QByteArray> Take();
  const QString& Error() const { return FError; }

 private:
  QByteArray FBuffer;
  QString FError;
};

struct View {
  std::int64_t con = 0;        // the container's id, for [con_id=N]
  std::uint64_t window = 0;    // its X11 window; 0 for a Wayland client's
  QString title;
  QRect frame;                 // title bar and border included
  QPoint client;               // the client area's corner within the frame
  bool hidden = false;         // in the scratchpad, not shown
  bool focused = false;
};

struct Tree {
  std::vector<View> views;
  QString error;  // why the reply read as no tree; empty when it did
  const View* ByWindow(std::uint64_t window) const;
  const View* Focused() const;
};

Tree ParseTree(const QByteArray& json);

// The reply to a command: empty when every command succeeded, else what sway
// said (or why the reply reads as no reply).
QString CommandError(const QByteArray& json);

// The commands, each for one container.
QByteArray MoveTo(std::int64_t con, QPoint frameCorner);
QByteArray Focus(std::int64_t con);
QByteArray ToScratchpad(std::int64_t con);
// Shows a container hidden in the scratchpad again (floating, as all there
// are), at the frame corner. Only for a hidden one: on a shown one sway's
// scratchpad show hides it.
QByteArray FromScratchpad(std::int64_t con, QPoint frameCorner);

}  // namespace platform::sway
