// The sim's command line: what each option sets, and that every mistake is
// refused with a message rather than half obeyed.
#include <QTest>

#include "platform/comm/PosixComm.h"
#include "serial/ProductLinks.h"
#include "sim/SimOptions.h"

using sim::ModelKind;
using sim::ParseOptions;

// Checks the parser that turns a list of command line words into the sim's options, without
// starting a sim. Qt Test runs the private slots in the order declared, and a slot whose name ends
// in _data first fills the table for the slot of the same name, which then runs once per row.
// Accepted command lines are compared field by field, and refused ones by a piece of their error
// message. Two further tests call the hex byte reader and the function that picks the default link
// path directly.
class TestSimOptions : public QObject {
  Q_OBJECT

 private slots:
  void defaults();
  void gqrxPort();
  void wire();
  void accepted_data();
  void accepted();
  void radioModels_data();
  void radioModels();
  void refused_data();
  void refused();
  void helpWinsAndSaysEverything();
  void hexByte_data();
  void hexByte();
  void defaultLink();
  void busBehaviour();
};

void TestSimOptions::defaults() {
  const sim::ParseResult r = ParseOptions({});
  QVERIFY(r.error.isEmpty());
  QCOMPARE(r.options.model, ModelKind::Band);
  QCOMPARE(r.options.address, std::uint8_t(0xE0));
  QCOMPARE(r.options.title, QStringLiteral("Perseus"));
  QVERIFY(r.options.window);
  QVERIFY(r.options.linkPath.isEmpty());
  QVERIFY(!r.options.seed);
  // Compares pointers, not contents: DefaultModel() has to hand out the same object on each call,
  // or this fails even for equal models.
  QCOMPARE(r.options.radio, &sim::DefaultModel());
  QVERIFY(r.options.logPath.isEmpty());
  QVERIFY(!r.options.gqrxPort);
}

// Half duplex switches echo on by itself: the last command line never says --echo, yet echo must
// come out true. A baud rate alone leaves the line full duplex, without echo.
void TestSimOptions::wire() {
  const sim::SimOptions plain = ParseOptions({}).options;
  QCOMPARE(plain.wireBaud, 0);  // as fast as the pty
  const sim::SimOptions usb = ParseOptions({"--wire-baud", "19200"}).options;
  QCOMPARE(usb.wireBaud, 19200);
  QCOMPARE(usb.duplex, sim::Duplex::Full);
  QVERIFY(!usb.echo);
  const sim::SimOptions bus = ParseOptions({"--wire-baud=9600", "--wire-duplex=half"}).options;
  QCOMPARE(bus.duplex, sim::Duplex::Half);
  QVERIFY(bus.echo);  // one wire: the meter hears its own bytes
}

void TestSimOptions::gqrxPort() {
  // The expected value is an optional too, so a port that was never set shows up as a failed
  // comparison instead of a read of an empty optional.
  QCOMPARE(ParseOptions({"--gqrx-port", "7356"}).options.gqrxPort, std::optional<quint16>(7356));
  // 65535 is the largest value a quint16 holds; the refused table has its neighbour, 65536.
  QCOMPARE(ParseOptions({"--gqrx-port=65535"}).options.gqrxPort, std::optional<quint16>(65535));
  const sim::SimOptions old = ParseOptions({"--gqrx-version", "2.15.9", "--gqrx-dsp-off"}).options;
  QCOMPARE(old.gqrxVersion, QStringLiteral("2.15.9"));
  QVERIFY(old.gqrxDspOff);
  QCOMPARE(ParseOptions({}).options.gqrxVersion, QStringLiteral("2.17.7"));
}

// Values are streamed in the order of the addColumn calls and must match their types, so a new
// column needs a value in each row. Every row spells out all six results, which also proves that
// options not named keep their defaults: level 0, sweep 10.0, no script, address 0xE0, delay 0.
void TestSimOptions::accepted_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("model");
  QTest::addColumn<int>("level");
  QTest::addColumn<double>("sweep");
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("delay");

  using L = QStringList;
  // The enum values are cast to int to fit the int column; accepted() casts the parsed model the
  // same way before comparing.
  const int band = int(ModelKind::Band), fixed = int(ModelKind::Fixed), sweep = int(ModelKind::Sweep),
            script = int(ModelKind::Script);
  QTest::newRow("fixed level") << L{"--level", "113"} << fixed << 113 << 10.0 << "" << 0xE0 << 0;
  QTest::newRow("fixed level, = form") << L{"--level=0"} << fixed << 0 << 10.0 << "" << 0xE0 << 0;
  QTest::newRow("sweep with its default period") << L{"--sweep"} << sweep << 0 << 10.0 << "" << 0xE0 << 0;
  QTest::newRow("sweep with a period") << L{"--sweep", "2.5", "--echo"} << sweep << 0 << 2.5 << "" << 0xE0 << 0;
  // The period after --sweep is optional, so the parser must not swallow the next option as its
  // value: the sweep stays at 10.0 and --delay still gets its 30.
  QTest::newRow("sweep followed by an option") << L{"--sweep", "--delay", "30"} << sweep << 0 << 10.0 << "" << 0xE0 << 30;
  // A lone dash is a value here, not an option, and reaches scriptPath unchanged.
  QTest::newRow("script from stdin") << L{"--script", "-"} << script << 0 << 10.0 << "-" << 0xE0 << 0;
  QTest::newRow("script file") << L{"--script=levels.txt"} << script << 0 << 10.0 << "levels.txt" << 0xE0 << 0;
  // Addresses are hexadecimal with or without a prefix: $70 is 0x70, which is 112, not 70.
  QTest::newRow("band, address with $") << L{"--band", "--address", "$70"} << band << 0 << 10.0 << "" << 0x70 << 0;
  QTest::newRow("address with 0x") << L{"--address=0x94"} << band << 0 << 10.0 << "" << 0x94 << 0;
  QTest::newRow("bare hex address") << L{"--address", "e0"} << band << 0 << 10.0 << "" << 0xE0 << 0;
  QTest::newRow("longest delay") << L{"--delay", "10000"} << band << 0 << 10.0 << "" << 0xE0 << 10000;
}

void TestSimOptions::accepted() {
  QFETCH(QStringList, args);
  QFETCH(int, model);
  QFETCH(int, level);
  QFETCH(double, sweep);
  QFETCH(QString, script);
  QFETCH(int, address);
  QFETCH(int, delay);
  const sim::ParseResult r = ParseOptions(args);
  // Comparing with an empty string, rather than testing isEmpty(), makes a failure print the
  // parser's message.
  QCOMPARE(r.error, QString());
  QCOMPARE(int(r.options.model), model);
  QCOMPARE(r.options.level, level);
  QCOMPARE(r.options.sweepSeconds, sweep);
  QCOMPARE(r.options.scriptPath, script);
  QCOMPARE(int(r.options.address), address);
  QCOMPARE(r.options.delayMs, delay);
}

void TestSimOptions::radioModels_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("radio");
  QTest::addColumn<int>("address");
  using L = QStringList;
  QTest::newRow("the model's own address") << L{"--model", "ic7300"} << "IC-7300" << 0x94;
  QTest::newRow("letter case ignored") << L{"--model=ICR8600"} << "IC-R8600" << 0x96;
  // An explicit address beats the model's own in either order. A parser that simply applied the
  // model's address on meeting --model would end up with 0x5A here instead of 0x70.
  QTest::newRow("an address given first wins") << L{"--address", "70", "--model", "icr75"} << "IC-R75" << 0x70;
  QTest::newRow("an address given after wins") << L{"--model", "icr75", "--address", "71"} << "IC-R75" << 0x71;
  QTest::newRow("no model: E0") << L{} << "CI-V receiver" << 0xE0;
}

void TestSimOptions::radioModels() {
  QFETCH(QStringList, args);
  QFETCH(QString, radio);
  QFETCH(int, address);
  const sim::ParseResult r = ParseOptions(args);
  // QCOMPARE returns from the slot on failure, so the radio pointer below is read only after a
  // parse without error.
  QCOMPARE(r.error, QString());
  QCOMPARE(QLatin1String(r.options.radio->label), radio);
  QCOMPARE(int(r.options.address), address);
}

void TestSimOptions::refused_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("mentions");  // the message names what is wrong

  using L = QStringList;
  QTest::newRow("unknown option") << L{"--loud"} << "--loud";
  QTest::newRow("positional word") << L{"/tmp/x.tty"} << "/tmp/x.tty";
  QTest::newRow("two models") << L{"--level", "3", "--sweep"} << "one signal model";
  QTest::newRow("level too high") << L{"--level", "256"} << "--level";
  QTest::newRow("level not a number") << L{"--level", "S9"} << "--level";
  QTest::newRow("level missing its value") << L{"--level"} << "--level";
  QTest::newRow("zero sweep") << L{"--sweep=0"} << "--sweep";
  QTest::newRow("sweep not a number") << L{"--sweep=fast"} << "--sweep";
  QTest::newRow("negative delay") << L{"--delay", "-1"} << "--delay";
  QTest::newRow("delay too long") << L{"--delay", "10001"} << "--delay";
  QTest::newRow("broadcast address") << L{"--address", "00"} << "--address";
  QTest::newRow("framing byte as address") << L{"--address", "FE"} << "--address";
  // Cut down to one byte, 1E0 would become E0, a valid address, so the extra digit has to be
  // refused and not dropped.
  QTest::newRow("address of three digits") << L{"--address", "1E0"} << "--address";
  // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold.
  QTest::newRow("seed too big") << L{"--seed", "4294967296"} << "--seed";
  QTest::newRow("flag given a value") << L{"--echo=yes"} << "--echo";
  QTest::newRow("empty title") << L{"--title="} << "--title";
  QTest::newRow("empty link") << L{"--link", ""} << "--link";
  QTest::newRow("empty script") << L{"--script="} << "--script";
  // The message has to offer a known model name, not just repeat the unknown one.
  QTest::newRow("unknown radio model") << L{"--model", "ic9999"} << "ic7300";
  QTest::newRow("radio model missing") << L{"--model"} << "--model";
  QTest::newRow("empty log") << L{"--log="} << "--log";
  QTest::newRow("Gqrx port 0") << L{"--gqrx-port", "0"} << "--gqrx-port";
  QTest::newRow("Gqrx port too high") << L{"--gqrx-port=65536"} << "--gqrx-port";
  QTest::newRow("Gqrx port missing") << L{"--gqrx-port"} << "--gqrx-port";
  QTest::newRow("Gqrx version not dotted") << L{"--gqrx-version", "2.17"} << "--gqrx-version";
  QTest::newRow("collisions every 0th") << L{"--collisions", "0"} << "--collisions";
  QTest::newRow("collisions not a number") << L{"--collisions=often"} << "--collisions";
  QTest::newRow("transceive too often") << L{"--transceive", "9"} << "--transceive";
  QTest::newRow("transceive missing its value") << L{"--transceive"} << "--transceive";
  QTest::newRow("foreign too rare") << L{"--foreign", "3600001"} << "--foreign";
  QTest::newRow("refuse-meter given a value") << L{"--refuse-meter=1"} << "--refuse-meter";
  QTest::newRow("wire slower than 300 baud") << L{"--wire-baud", "299"} << "--wire-baud";
  QTest::newRow("wire baud not a number") << L{"--wire-baud=fast"} << "--wire-baud";
  // The baud rate is given so that only the duplex word can be the reason for the refusal.
  QTest::newRow("unknown duplex") << L{"--wire-baud", "19200", "--wire-duplex", "both"} << "--wire-duplex";
  // The message must name the option that is missing, not the one that was typed.
  QTest::newRow("half duplex without a baud rate") << L{"--wire-duplex", "half"} << "--wire-baud";
}

void TestSimOptions::refused() {
  QFETCH(QStringList, args);
  QFETCH(QString, mentions);
  const sim::ParseResult r = ParseOptions(args);
  // No row expects an empty text, so a command line accepted by mistake, with its empty error,
  // fails here as well.
  QVERIFY2(r.error.contains(mentions), qPrintable(r.error));
  // The process test expects exactly one line on standard error from a refused start, so a message
  // may not contain a line break.
  QVERIFY(!r.error.contains(QLatin1Char('\n')));
}

void TestSimOptions::helpWinsAndSaysEverything() {
  QVERIFY(ParseOptions({"--level", "5", "--help"}).help);
  QVERIFY(ParseOptions({"-h"}).help);
  const QString help = sim::HelpText();
  for (const char* option : {"--link", "--address", "--band", "--level", "--sweep", "--script", "--seed", "--delay",
                             "--echo", "--bus-echo", "--refuse-meter", "--collisions", "--transceive",
                             "--foreign", "--silent", "--noise", "--title", "--no-window", "--help", "link=", "pty=",
                             "--model", "--log", "--gqrx-port", "--gqrx-version", "--gqrx-dsp-off", "u DSP", "l STRENGTH", "RPRT 1", "15 02", "19 00", "25 00", "26 00", "07 ", "FA"})
    QVERIFY2(help.contains(QLatin1String(option)), option);
  // The names come from the sim's own list, so a model added there must also appear in the help.
  for (const QString& name : sim::ModelNames()) QVERIFY2(help.contains(name), qPrintable(name));
}

void TestSimOptions::hexByte_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("value");  // -1: refused
  QTest::newRow("plain") << "E0" << 0xE0;
  QTest::newRow("dollar") << "$e1" << 0xE1;
  QTest::newRow("0x") << "0X0a" << 0x0A;
  QTest::newRow("one digit") << "7" << 7;
  QTest::newRow("empty") << "" << -1;
  QTest::newRow("prefix only") << "$" << -1;
  QTest::newRow("not hex") << "G1" << -1;
  QTest::newRow("too long") << "100" << -1;
}

void TestSimOptions::hexByte() {
  QFETCH(QString, text);
  QFETCH(int, value);
  // A refused text yields no value and becomes -1, which no hex digits can produce, so it can't be
  // mistaken for a byte such as 0.
  QCOMPARE(sim::ParseHexByte(text).value_or(-1), value);
}

// An existing runtime directory gets the plain file name. With an empty or nonexistent one the
// path falls back to /tmp, and the number goes into the name: 7 gives nimbrel-sim-7.tty.
void TestSimOptions::defaultLink() {
  const QString here = QDir::tempPath();
  QCOMPARE(platform::RuntimeFile(here, 1000, serial::kStandInLink), QDir(here).filePath("nimbrel-sim.tty"));
  QCOMPARE(platform::RuntimeFile(QString(), 1000, serial::kStandInLink), QStringLiteral("/tmp/nimbrel-sim-1000.tty"));
  QCOMPARE(platform::RuntimeFile(QStringLiteral("/no/such/runtime/dir"), 7, serial::kStandInLink),
           QStringLiteral("/tmp/nimbrel-sim-7.tty"));
}

void TestSimOptions::busBehaviour() {
  const sim::SimOptions none = ParseOptions({}).options;
  QVERIFY(!none.echo && !none.refuseMeter);
  // Zero means not asked for; the refused table shows that --collisions 0 can't be typed.
  QCOMPARE(none.collisionEvery + none.transceiveMs + none.foreignMs, 0);
  const sim::ParseResult r = ParseOptions(
      {"--bus-echo", "--silent", "--refuse-meter", "--collisions", "5", "--transceive=250", "--foreign", "100"});
  QCOMPARE(r.error, QString());
  QVERIFY(r.options.echo && r.options.silent && r.options.refuseMeter);
  QCOMPARE(r.options.collisionEvery, 5);
  QCOMPARE(r.options.transceiveMs, 250);
  QCOMPARE(r.options.foreignMs, 100);
  QVERIFY(ParseOptions({"--echo"}).options.echo);  // the older name of the same option
}

// Runs the slots without creating an application object, so a test added here can't rely on an
// event loop.
QTEST_APPLESS_MAIN(TestSimOptions)
#include "tst_simoptions.moc"
