// The reply lamp printed on the meter's face: lit while the receiver's meter
// replies arrive, red while the receiver refuses the meter query (FA), dark
// within a second of the last of either: silent. Without it a link that gets
// no answers would look like a needle resting on S0. Orange while the
// source's far end is gone (the CAT port's bridge ended, the server went)
// and the link waits for it; dark too while the far end answers without a
// reading. Its tooltip says which, as the source words it.
#pragma once

#include <QTimer>
#include <functional>
#include <QWidget>

class TReplyLamp : public QWidget {
  Q_OBJECT

 public:
  // How long one reply keeps the lamp lit: less than a second, and more than
  // the time between replies at the usual poll intervals (a query every
  // second tick), so that the lamp glows steadily while they come.
  static constexpr int kHoldMs = 800;
  static constexpr int kSize = 10;

  enum class State { Silent, Lit, Refused, PortGone, NoReading };

  explicit TReplyLamp(QWidget* parent);
  void ReplyArrived();
  // Replies came but no level; what says what came (the tooltip).
  void RefusalArrived(const QString& what);
  // The source's far end went away (why, for the tooltip): shown until
  // Clear, whatever the hold.
  void Gone(const QString& why);
  // The far end answers but has no reading (why, for the tooltip): dark.
  void NoReading(const QString& why);
  // A standing remark about the source, added to every tooltip; none by default.
  void SetNote(const QString& note);
  void Clear();
  // What keeps the meter from docking (one line; empty: nothing), said in the tooltip too.
  void SetTrouble(const QString& trouble);
  State Shown() const { return FShown; }
  bool Lit() const { return Shown() == State::Lit; }
  // Told when the lamp lights up or stops being lit.
  std::function<void()> OnLitChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show(State state);
  void ShowTip();

  QTimer FHold;
  State FShown = State::Silent;  // until the hold runs out
  QString FWhy;                  // the tooltip while refused, gone or without a reading
  QString FNote;
  QString FTrouble;
};
