// The CAT port as a level source: the CI-V polling link (serial/PollingLink)
// driven by the sources' one schedule. Once the port's far end hung up (the
// bridge ended), its name is opened again each second until it is back.
#pragma once

#include "serial/PollingLink.h"
#include "sources/CatScale.h"
#include "sources/LevelSource.h"

namespace sources {

class CatSource : public LevelSource {
 public:
  using Target = serial::PollingLink::Target;

  // The link is the window's (its port list and check outlive any source);
  // the source borrows it while it runs.
  CatSource(serial::PollingLink& link, std::function<bool()> receiverMissing);
  ~CatSource() override;

  // Replies' levels are read on calibration's scale.
  void Aim(const Target& target, const Calibration& calibration = {}) {
    FTarget = target;
    FCalibration = calibration;
    FReportSilence = target.reportSilence;
  }
  // The frequency query (03) beside a meter query, once a second: for the
  // readings' consumers; the meter queries go on as without it.
  void AskFrequency(bool ask) { FAskFrequency = ask; }
  using LevelSource::Start;
  Result Start(const Target& target) {
    Aim(target, FCalibration);
    return Start();
  }
  // Purges and closes the port.
  void Stop() override;

  QString Name() const override { return FTarget.port; }
  QString SilenceText() const override;
  QString OpenFailedText(const QString& reason) const override;

 private:
  bool Open(QString& reason) override;
  Result Ask() override;
  Result Take() override;
  std::optional<Result> WhileAway() override;
  void Paused() override {
    FLink.Forget();
    FOwed = false;
  }
  // Ticks in a second at the target's interval.
  int TurnsPerSecond() const;
  // The meter query, and the frequency query beside it when one is due;
  // false when the meter query was held back.
  bool SendQuery();
  // What came back, its levels on the face's scale.
  serial::PollingLink::Drain TakeIn();
  QList<int> OnTheFace(const QList<int>& raw) const;

  serial::PollingLink& FLink;
  Target FTarget;
  Calibration FCalibration;
  bool FGone = false;  // active, holding a port whose far end hung up
  int FGoneTurns = 0;  // ticks since the last try to open it again
  bool FOwed = false;  // the last ask turn held its query back
  bool FAskFrequency = false;
  int FQueriesSinceFrequency = 0;  // meter queries since the frequency was last asked
};

}  // namespace sources
