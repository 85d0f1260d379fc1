// nimbrel-sim: a stand-in for the receiver's control program, for the demo
// and for tests. It offers a CI-V CAT port on a pseudo-terminal, answers the
// meter's queries from a signal model and other CI-V programs' commands from
// a small receiver state, and shows a window titled "Perseus"; asked to, it
// also answers Gqrx's remote control on a loopback port.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <random>

#include "platform/app/QuitSignals.h"
#include "platform/comm/PosixComm.h"
#include "platform/desktop/X11Desktop.h"
#include "serial/ProductLinks.h"
#include "sim/GqrxServer.h"
#include "sim/LineInput.h"
#include "sim/PtyPort.h"
#include "sim/Receiver.h"
#include "sim/ReceiverWindow.h"
#include "sim/SimOptions.h"
#include "sim/TrafficLog.h"

namespace {

constexpr int kExitSetup = 1;
constexpr int kExitUsage = 2;

void Complain(const QString& line) {
  std::fprintf(stderr, "nimbrel-sim: %s\n", qPrintable(line));
  std::fflush(stderr);
}

QStringList Arguments(int argc, char* argv[]) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

// A whole script file; nothing and a reason when it cannot be read or has a bad line.
std::unique_ptr<sim::ScriptModel> LoadScript(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    *error = QStringLiteral("cannot read the script %1: %2").arg(path, file.errorString());
    return nullptr;
  }
  auto model = std::make_unique<sim::ScriptModel>();
  model->SetSource(path);
  int number = 0;
  while (!file.atEnd()) {
    const sim::ScriptModel::Line line = sim::ScriptModel::ParseLine(QString::fromUtf8(file.readLine()));
    ++number;
    if (!line.error.isEmpty()) {
      *error = QStringLiteral("script %1 line %2: %3").arg(path).arg(number).arg(line.error);
      return nullptr;
    }
    if (line.step) model->Append(*line.step);
  }
  if (model->StepCount() == 0) {
    *error = QStringLiteral("the script %1 has no levels").arg(path);
    return nullptr;
  }
  return model;
}

std::unique_ptr<sim::SignalModel> MakeModel(const sim::SimOptions& o, std::uint32_t seed, QString* error) {
  switch (o.model) {
    case sim::ModelKind::Fixed:
      return std::make_unique<sim::FixedModel>(o.level);
    case sim::ModelKind::Sweep:
      return std::make_unique<sim::SweepModel>(o.sweepSeconds);
    case sim::ModelKind::Script:
      if (o.scriptPath == QLatin1String("-")) {
        auto model = std::make_unique<sim::ScriptModel>();
        model->SetSource(QStringLiteral("standard input"));
        return model;
      }
      return LoadScript(o.scriptPath, error);
    case sim::ModelKind::Band:
      break;
  }
  // A band signal is drawn on the receiver's scale; an Icom reads it on its own.
  if (o.radio->icomScale) return std::make_unique<sim::IcomScaleModel>(std::make_unique<sim::BandModel>(seed));
  return std::make_unique<sim::BandModel>(seed);
}

// The meter finds its receiver among X11 windows, so the sim's window must be
// one too, also on a Wayland session.
bool PrepareDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") return true;
  QString why;
  if (platform::X11Desktop::DisplayReachable(&why)) return true;
  Complain(QStringLiteral("cannot show the window (%1); use --no-window to run without one").arg(why));
  return false;
}

// Lines typed or piped into "--script -" become steps as they arrive.
void FeedScriptFromStdin(sim::LineInput& input, sim::ScriptModel& script, sim::Receiver& receiver) {
  QObject::connect(&input, &sim::LineInput::LineRead, &receiver, [&script](const QString& text, int number) {
    const sim::ScriptModel::Line line = sim::ScriptModel::ParseLine(text);
    if (!line.error.isEmpty()) Complain(QStringLiteral("standard input line %1: %2; skipped").arg(number).arg(line.error));
    else if (line.step) script.Append(*line.step);
  });
  receiver.SetBeforeLevel([&input] { input.Drain(); });
}

void AnnouncePort(const sim::PtyPort& port) {
  std::printf("link=%s\npty=%s\n", qPrintable(port.LinkPath()), qPrintable(port.TerminalPath()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  const sim::ParseResult parsed = sim::ParseOptions(Arguments(argc, argv));
  if (!parsed.error.isEmpty()) {
    Complain(parsed.error);
    return kExitUsage;
  }
  if (parsed.help) {
    std::fputs(qPrintable(sim::HelpText()), stdout);
    return 0;
  }
  const sim::SimOptions& o = parsed.options;
  const std::uint32_t seed = o.seed ? *o.seed : std::random_device{}();
  QString error;
  std::unique_ptr<sim::SignalModel> model = MakeModel(o, seed, &error);
  if (!model) {
    Complain(error);
    return kExitUsage;
  }
  auto* script = dynamic_cast<sim::ScriptModel*>(model.get());
  const bool fromStdin = o.model == sim::ModelKind::Script && o.scriptPath == QLatin1String("-");

  if (o.window && !PrepareDisplay()) return kExitSetup;
  std::unique_ptr<QCoreApplication> app;
  if (o.window) app = std::make_unique<QApplication>(argc, argv);
  else app = std::make_unique<QCoreApplication>(argc, argv);

  platform::QuitSignals quitSignals;
  QObject::connect(&quitSignals, &platform::QuitSignals::Received, app.get(), &QCoreApplication::quit);

  std::unique_ptr<sim::TrafficLog> log;
  if (!o.logPath.isEmpty() && !(log = sim::TrafficLog::Open(o.logPath, &error))) {
    Complain(error);
    return kExitSetup;
  }

  // Absolute, so that the printed path can go into the meter's settings as it stands.
  const QString linkPath = QFileInfo(o.linkPath.isEmpty()
                                         ? platform::RuntimeFile(serial::kStandInLink)
                                         : o.linkPath)
                               .absoluteFilePath();
  std::unique_ptr<sim::PtyPort> port = sim::PtyPort::Open(linkPath, &error);
  if (!port) {
    Complain(error);
    return kExitSetup;
  }

  sim::Receiver receiver(*port, {o.address, o.echo, o.silent, o.radio, o.refuseMeter, o.collisionEvery},
                         std::move(model),
                         {o.delayMs, o.noise ? std::optional<std::uint32_t>(seed) : std::nullopt, o.transceiveMs,
                          o.foreignMs, o.wireBaud, o.duplex});
  receiver.SetLog(log.get());
  std::unique_ptr<sim::LineInput> input;
  if (fromStdin && script) {
    input = std::make_unique<sim::LineInput>(STDIN_FILENO);
    FeedScriptFromStdin(*input, *script, receiver);
  }
  std::unique_ptr<sim::GqrxServer> gqrx;
  if (o.gqrxPort) {
    gqrx = std::make_unique<sim::GqrxServer>(receiver, sim::GqrxState{o.gqrxVersion.toLatin1(), !o.gqrxDspOff});
    if (!gqrx->Listen(*o.gqrxPort, &error)) {
      Complain(error);
      return kExitSetup;
    }
  }
  AnnouncePort(*port);
  if (o.gqrxPort) {
    std::printf("gqrx=127.0.0.1:%u\n", unsigned(*o.gqrxPort));
    std::fflush(stdout);
  }

  std::unique_ptr<sim::ReceiverWindow> window;
  if (o.window) {
    window = std::make_unique<sim::ReceiverWindow>(receiver, o.title);
    window->show();
  }
  return app->exec();
}
