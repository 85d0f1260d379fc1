// The CI-V polling link of the meter window.
#include "app/UnitSmeter.h"
#include "serial/CivFrame.h"

platform::WindowId TFormSmeter::FindReceiverWindow(const QString&) { return 0; }
bool TFormSmeter::ReceiverMissing() { return false; }
void TFormSmeter::SendMeterQuery() {}
void TFormSmeter::Timer_CATTimer() {}
void TFormSmeter::ReadReply(platform::PortHandle, QByteArray&) {}
void TFormSmeter::HandleReplyByte(platform::PortHandle, std::uint8_t, QByteArray&) {}
int TFormSmeter::DecodeMeterLevel(const QByteArray& frame) { return civ::DecodeMeterLevel(frame); }
void TFormSmeter::KelButtonSynchClick() {}
void TFormSmeter::KelButtonSynchOnClick() {}
