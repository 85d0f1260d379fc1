// The CI-V polling link of the meter window: the Synch button opens the CAT
// port and starts the poll timer, whose ticks alternate between sending a
// read-meter query and draining what came back; every complete meter frame
// turns the needle. Two guards: the receiver program's window must exist while
// the presence check is on, and a receiver that stays silent is reported.
#include <cstdlib>
#include <limits>

#include "app/Settings.h"
#include "app/UnitSmeter.h"
#include "serial/CivFrame.h"

namespace {

// Window titles come back through a buffer of 255 characters, terminator
// included, as the receiver program's window lookup always had them.
constexpr int kTitleLimit = 254;
// A genuine reply is at most nine bytes; a run of bytes without an end byte
// longer than this is noise and is dropped rather than kept growing.
constexpr qsizetype kReplyBufferLimit = 256;
// One drain reads at most this much, so that a peer that never stops writing
// cannot hold the event loop; the rest waits for the next read tick.
constexpr int kDrainLimit = 4096;


}  // namespace

platform::WindowId TFormSmeter::FindReceiverWindow(const QString& title) {
  for (const platform::WindowInfo& window : Desktop.TopLevelWindows())
    if (window.title.left(kTitleLimit) == title) return window.id;
  return 0;
}

bool TFormSmeter::ReceiverMissing() { return FCheckPerseus && FindReceiverWindow(kReceiverTitle) == 0; }

void TFormSmeter::SendMeterQuery() {
  // Counted whether or not a frame goes out; saturating, because with the
  // presence check off nothing ever resets it on a silent line.
  if (FUnanswered < std::numeric_limits<std::int32_t>::max()) ++FUnanswered;
  if (ReceiverMissing()) return;
  const QByteArray query = civ::MeterQuery(settings::AddressByte(FToCat), settings::AddressByte(FFromCat));
  FPort->SendText(FPortHandle, QString::fromLatin1(query));
}

void TFormSmeter::Timer_CATTimer() {
  if (ReceiverMissing()) {
    SetNeedle(0);
    SetTop(kHomeTop);
    SetLeft(kHomeLeft);
    Application.Restore();
    return;
  }
  if (FCheckPerseus && std::abs(FUnanswered) > FMaxUnanswered) {
    Timer_CAT.SetEnabled(false);
    const bool lockWasOn = Timer_Lock.Enabled();
    Timer_Lock.SetEnabled(false);
    FUnanswered = 0;
    ShowError(QStringLiteral("Perseus not reply on serial port ") + FComPort);
    Timer_Lock.SetEnabled(lockWasOn);
    return;
  }
  // Off and on again around the work, so that the next tick comes one full
  // interval after it and never runs inside it.
  Timer_CAT.SetEnabled(false);
  if (FPollPhase == 0) {
    SendMeterQuery();
    FPollPhase = 1;
  } else {
    FPollPhase = 0;
    ReadReply(FPortHandle, FReplyBuffer);
  }
  Timer_CAT.SetEnabled(true);
}

void TFormSmeter::ReadReply(platform::PortHandle handle, QByteArray& buffer) {
  for (int n = 0; n < kDrainLimit; ++n) {
    bool ok = false;
    const std::uint8_t byte = FPort->ReceiveByte(handle, ok);
    if (!ok) return;
    buffer.append(static_cast<char>(byte));
    HandleReplyByte(handle, byte, buffer);
  }
}

void TFormSmeter::HandleReplyByte(platform::PortHandle handle, std::uint8_t byte, QByteArray& buffer) {
  if (handle == FPortHandle) FUnanswered = 0;  // any byte at all: the receiver is alive
  if (byte != civ::kEndOfMessage) {
    if (buffer.size() > kReplyBufferLimit) buffer.clear();
    return;
  }
  if (civ::IsMeterReply(buffer)) {
    const int level = DecodeMeterLevel(buffer);
    if (level >= 0) SetNeedle(level);
  }
  buffer.clear();
}

int TFormSmeter::DecodeMeterLevel(const QByteArray& frame) { return civ::DecodeMeterLevel(frame); }

void TFormSmeter::KelButtonSynchClick() {
  if (ReceiverMissing()) {
    ShowError(QStringLiteral("Perseus is off. Please, start it!"));
    return;
  }
  if (!FPort->OpenPort(FComPort, FPortHandle)) {
    ShowError(QStringLiteral("Impossible to open serial port: ") + FComPort + QStringLiteral("\n\r"));
    ActivateReceiver();
    return;
  }
  FPort->SetCatLine(FPortHandle);  // the link starts even if the driver refused
  FPort->SetQueues(FPortHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FLinkActive = true;
  FUnanswered = 0;
  KelButtonSynch->SetVisible(false);
  KelButtonSynchOn->SetVisible(true);
  KelButtonSetup->SetEnabled(false);
  ApplyBackground();
  FPort->PurgeTx(FPortHandle);
  Timer_CAT.SetInterval(FCatInterval);
  FPollPhase = 0;
  SendMeterQuery();
  Timer_CAT.SetEnabled(true);
  ActivateReceiver();
}

void TFormSmeter::KelButtonSynchOnClick() {
  FLinkActive = false;
  KelButtonSynch->SetVisible(true);
  KelButtonSynchOn->SetVisible(false);
  KelButtonSetup->SetEnabled(true);
  ApplyBackground();
  Timer_CAT.SetEnabled(false);
  SetNeedle(0);
  FPort->PurgeTx(FPortHandle);
  FPort->ClosePort(FPortHandle);
  FPortHandle = platform::kInvalidPort;
  ActivateReceiver();
}
