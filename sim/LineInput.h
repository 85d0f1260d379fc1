// Lines of text from a descriptor (standard input for "--script -"), read as
// they come and without ever blocking: the sim also drains it right before
// each answer, so a level written ahead of a query is always the one sent.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace sim {

class LineInput : public QObject {
  Q_OBJECT

 public:
  explicit LineInput(int fd, QObject* parent = nullptr);
  ~LineInput() override;

  // Reads what is there now and emits its complete lines.
  void Drain();
  bool AtEnd() const { return FAtEnd; }

 signals:
  void LineRead(const QString& line, int number);

 private:
  void EmitLines();
  void Finish();

  int FFd;
  bool FAtEnd = false;
  int FLineNumber = 0;
  QByteArray FPending;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace sim
