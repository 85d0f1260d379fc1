/*
 * Turns the words of a command line into a SimOptions, or into a one-line error, and builds the
 * help text. ParseOptions walks the words with a Parser, which splits each option from its value,
 * sends it to a handler by kind (flag, optional value or required value) and writes into one
 * shared result. The first error stays and ends the walk. Settings that depend on other options,
 * the default address and the echo of half duplex, are settled after the last word, so the order
 * of options does not matter to them. Nothing is opened or checked on the system here: paths are
 * kept as plain text.
 */
#include "sim/SimOptions.h"

#include <QRegularExpression>

namespace sim {

namespace {

constexpr int kMaxLevel = 255;
// The bounds from here down are also written out by hand in HelpText, so a change to one needs the
// same change there.
constexpr int kMaxDelayMs = 10000;
// At ten bits a byte, 300 baud makes WireClock's byte time 33,333,333 ns and 4,000,000 baud makes
// it 2,500 ns. The lower bound also keeps zero away from the division by the baud rate.
constexpr int kSlowestWire = 300;
constexpr int kFastestWire = 4'000'000;
constexpr int kMaxCollisionEvery = 1000000;
// A frequency broadcast is 11 bytes, about 5.7 ms at 19200 baud, so one every 10 ms takes more
// than half of such a line.
constexpr int kMinBroadcastMs = 10;  // below this the line would carry little else
constexpr int kMaxBroadcastMs = 3600000;
constexpr double kMaxSweepSeconds = 3600.0;
constexpr int kLowestAddress = 0x01;   // 00 is the broadcast address
constexpr int kHighestAddress = 0xEF;  // F0 and above are framing and acknowledgement codes

// The state of one pass over the words. The handlers return false once they have recorded an error
// through Fail, so they can be chained with && and returned directly. ParseOptions fills the
// fields by position, so their order matters there.
struct Parser {
  // A reference, not a copy: the list has to outlive the parser.
  const QStringList& args;
  // Index of the first word not yet used. It is already past the option being handled, so a
  // handler that needs a value reads it from here and moves on by one.
  int next = 0;
  ParseResult result;
  // Needed because the model defaults to Band: the value alone cannot tell "--band" from no choice
  // at all.
  bool modelGiven = false;
  // Set once an address has been accepted. The address field has a default of its own, so its
  // value does not show whether the user gave one.
  bool addressGiven = false;

  // Keeps the first message and ignores later ones, so the user reads about the cause and not a
  // consequence. Returns false so that callers can write "return Fail(...)".
  bool Fail(const QString& message) {
    if (result.error.isEmpty()) result.error = message;
    return false;
  }

  // Allows one choice per command line. A second is refused even if it names the same model, so
  // "--band --band" fails just as "--band --sweep" does.
  bool ChooseModel(ModelKind kind) {
    if (modelGiven) return Fail(QStringLiteral("choose one signal model: --band, --level, --sweep or --script"));
    modelGiven = true;
    result.options.model = kind;
    return true;
  }

  // The value of an option that needs one: "--name=value" or the next word.
  std::optional<QString> Value(const QString& name, const std::optional<QString>& inline_) {
    // An inline value counts even when it is empty: "--title=" yields an empty text, which
    // WithValue refuses, and the next word is not taken in its place.
    if (inline_) return inline_;
    // The next word is taken whatever it looks like. That lets "--script -" mean standard input,
    // but it also makes "--link --echo" a link named "--echo".
    if (next < args.size()) return args.at(next++);
    Fail(QStringLiteral("%1 needs a value").arg(name));
    return std::nullopt;
  }

  // Reads a decimal number with both bounds included. On failure out keeps its former value, so
  // the defaults in SimOptions survive a refused option.
  bool IntIn(const QString& name, const QString& text, int low, int high, int& out) {
    bool ok = false;
    const int v = text.toInt(&ok);
    // The user's text goes in with the last arg call: a "%1" typed by the user would otherwise be
    // filled in by a later one.
    if (!ok || v < low || v > high) return Fail(QStringLiteral("%1: expected a whole number from %2 to %3, not \"%4\"")
                                                    .arg(name).arg(low).arg(high).arg(text));
    out = v;
    return true;
  }

  // The model is chosen before the period is read, so a second model is reported as such even when
  // its period is bad too.
  bool Sweep(const std::optional<QString>& inline_) {
    if (!ChooseModel(ModelKind::Sweep)) return false;
    // The period is optional: take the next word only when it is a number.
    std::optional<QString> text = inline_;
    // A leading dash marks the next option, so "--sweep --echo" keeps the default of 10 seconds
    // and leaves "--echo" for the main loop. Any other word is taken as the period, and one that
    // is not a number is refused below.
    if (!text && next < args.size() && !args.at(next).startsWith(QLatin1Char('-'))) text = args.at(next++);
    if (!text) return true;
    bool ok = false;
    const double seconds = text->toDouble(&ok);
    // The test is written as !(seconds > 0.0) because a NaN fails every comparison: "seconds <=
    // 0.0" would let it through. An infinite period is caught by the upper bound.
    if (!ok || !(seconds > 0.0) || seconds > kMaxSweepSeconds)
      return Fail(QStringLiteral("--sweep: expected a period in seconds above 0 and up to %1, not \"%2\"")
                      .arg(kMaxSweepSeconds).arg(*text));
    result.options.sweepSeconds = seconds;
    return true;
  }

  // Read as 64 bits and then checked, since toInt would refuse the upper half of the range, from
  // 2147483648 on. Zero is a seed like any other: having none is the empty optional.
  bool Seed(const QString& text) {
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull)
      return Fail(QStringLiteral("--seed: expected a whole number from 0 to 4294967295, not \"%1\"").arg(text));
    result.options.seed = static_cast<std::uint32_t>(v);
    return true;
  }

  // Takes the forms ParseHexByte knows, so "94", "0x94" and "$94" all give 148. Its range is 0 to
  // 255, and the narrower bounds here shut out 00 and F0 to FF.
  bool Address(const QString& text) {
    const std::optional<int> v = ParseHexByte(text);
    if (!v || *v < kLowestAddress || *v > kHighestAddress)
      return Fail(QStringLiteral("--address: expected a hexadecimal address from 01 to EF, not \"%1\"").arg(text));
    result.options.address = static_cast<std::uint8_t>(*v);
    addressGiven = true;
    return true;
  }

  // Stores the pointer FindModel returns, not a copy. The model's address is not applied here but
  // in ParseOptions, so that "--address" wins whether it stands before or after "--model".
  bool Radio(const QString& text) {
    const RadioModel* radio = FindModel(text);
    if (!radio)
      return Fail(QStringLiteral("--model: expected one of %1, not \"%2\"").arg(ModelNames().join(", "), text));
    result.options.radio = radio;
    return true;
  }

  // Handles the names in the flags list in One. A name added to that list without a branch here
  // would be accepted and do nothing.
  bool Flag(const QString& name, const std::optional<QString>& inline_) {
    if (inline_) return Fail(QStringLiteral("%1 takes no value").arg(name));
    SimOptions& o = result.options;
    // Parsing goes on after this, so "--help --bogus" returns with both help and an error set, and
    // the caller has to decide between them.
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) result.help = true;
    else if (name == QLatin1String("--band")) return ChooseModel(ModelKind::Band);
    else if (name == QLatin1String("--echo") || name == QLatin1String("--bus-echo")) o.echo = true;
    else if (name == QLatin1String("--refuse-meter")) o.refuseMeter = true;
    else if (name == QLatin1String("--silent")) o.silent = true;
    else if (name == QLatin1String("--noise")) o.noise = true;
    else if (name == QLatin1String("--no-window")) o.window = false;
    else if (name == QLatin1String("--gqrx-dsp-off")) o.gqrxDspOff = true;
    return true;
  }

  // Handles the names in the valued list in One, and needs a branch for each: a name without one
  // would fall through to the final return and its value would be lost in silence.
  bool WithValue(const QString& name, const QString& value) {
    SimOptions& o = result.options;
    if (name == QLatin1String("--link")) {
      if (value.isEmpty()) return Fail(QStringLiteral("--link: the path is empty"));
      o.linkPath = value;
    } else if (name == QLatin1String("--level")) {
      // ChooseModel comes first and && stops there on failure, so the level is left alone when
      // another model was chosen earlier.
      return ChooseModel(ModelKind::Fixed) && IntIn(name, value, 0, kMaxLevel, o.level);
    } else if (name == QLatin1String("--script")) {
      if (value.isEmpty()) return Fail(QStringLiteral("--script: give a file, or - for standard input"));
      o.scriptPath = value;
      return ChooseModel(ModelKind::Script);
    } else if (name == QLatin1String("--seed")) {
      return Seed(value);
    } else if (name == QLatin1String("--delay")) {
      return IntIn(name, value, 0, kMaxDelayMs, o.delayMs);
    } else if (name == QLatin1String("--collisions")) {
      // Starts at 1 because 0 in the options means no collisions at all; that state is reached by
      // leaving the option out. The same goes for the two broadcast periods below, which start at
      // 10 ms.
      return IntIn(name, value, 1, kMaxCollisionEvery, o.collisionEvery);
    } else if (name == QLatin1String("--transceive")) {
      return IntIn(name, value, kMinBroadcastMs, kMaxBroadcastMs, o.transceiveMs);
    } else if (name == QLatin1String("--foreign")) {
      return IntIn(name, value, kMinBroadcastMs, kMaxBroadcastMs, o.foreignMs);
    } else if (name == QLatin1String("--address")) {
      return Address(value);
    } else if (name == QLatin1String("--wire-baud")) {
      return IntIn(name, value, kSlowestWire, kFastestWire, o.wireBaud);
    } else if (name == QLatin1String("--wire-duplex")) {
      // The duplex is just recorded here. Whether a baud rate goes with it is checked in
      // ParseOptions, since "--wire-baud" may still follow.
      if (value == QLatin1String("full")) o.duplex = Duplex::Full;
      else if (value == QLatin1String("half")) o.duplex = Duplex::Half;
      else return Fail(QStringLiteral("--wire-duplex: expected full or half, not \"%1\"").arg(value));
    } else if (name == QLatin1String("--model")) {
      return Radio(value);
    } else if (name == QLatin1String("--log")) {
      if (value.isEmpty()) return Fail(QStringLiteral("--log: give a file, or - for standard output"));
      o.logPath = value;
    } else if (name == QLatin1String("--gqrx-port")) {
      // Read into an int first because the option is an optional quint16, which IntIn cannot write
      // to. The bound of 65535 makes the narrowing below lossless, and a refused port leaves the
      // optional empty.
      int port = 0;
      if (!IntIn(name, value, 1, 65535, port)) return false;
      o.gqrxPort = quint16(port);
    } else if (name == QLatin1String("--gqrx-version")) {
      // Exactly three numbers of one to three digits each: "2.17.7" passes, "2.17" and
      // "2.17.7-rc1" do not. Being static, the pattern is built once.
      static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
      if (!dotted.match(value).hasMatch()) return Fail(QStringLiteral("--gqrx-version: give it as 2.17.7"));
      o.gqrxVersion = value;
    } else if (name == QLatin1String("--title")) {
      if (value.isEmpty()) return Fail(QStringLiteral("--title: the title is empty"));
      o.title = value;
    }
    return true;
  }

  // Handles one option together with its value, if it has one, moving next on when the value is a
  // word of its own.
  bool One(const QString& word) {
    // A lone "-" means a standard stream, but just as the value of an option such as "--log",
    // where Value takes it before it could get here.
    if (!word.startsWith(QLatin1String("-")) || word == QLatin1String("-"))
      return Fail(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(word));
    QString name = word;
    std::optional<QString> inline_;
    // Splits at the first equals sign, so "--title=a=b" gives the title "a=b". The word starts
    // with a dash here, so a sign that is found lies at 1 or later; -1 means there is none.
    const qsizetype eq = word.indexOf(QLatin1Char('='));
    if (eq > 0) {
      name = word.left(eq);
      inline_ = word.mid(eq + 1);
    }
    // These two lists decide how an option is read, and Flag and WithValue what it does. A new
    // option needs an entry in one of them and a branch in the matching method. "--sweep" is in
    // neither because its value is optional.
    static const QStringList flags = {"--help",  "-h",           "--band",    "--echo",     "--bus-echo",
                                      "--silent", "--refuse-meter", "--noise", "--no-window",
                                      "--gqrx-dsp-off"};
    static const QStringList valued = {"--link",  "--level", "--script",     "--seed",       "--delay",
                                       "--collisions", "--transceive", "--foreign", "--address", "--model",
                                       "--wire-baud", "--wire-duplex",
                                       "--log",   "--title",  "--gqrx-port", "--gqrx-version"};
    if (flags.contains(name)) return Flag(name, inline_);
    if (name == QLatin1String("--sweep")) return Sweep(inline_);
    if (!valued.contains(name)) return Fail(QStringLiteral("unknown option \"%1\" (see --help)").arg(name));
    const std::optional<QString> value = Value(name, inline_);
    // When there is no value, Value has already recorded the error, so false is enough.
    return value && WithValue(name, *value);
  }
};

}  // namespace

// Strips one prefix and then wants one or two hex digits: "$E0" becomes "E0" and gives 224, "E"
// gives 14, while "0E0" is too long and "0x" alone leaves nothing.
std::optional<int> ParseHexByte(const QString& text) {
  QString digits = text.trimmed();
  if (digits.startsWith(QLatin1Char('$'))) digits.remove(0, 1);
  else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) digits.remove(0, 2);
  if (digits.isEmpty() || digits.size() > 2) return std::nullopt;
  // Checked digit by digit because toInt takes a sign as well: "+5" has two characters and would
  // otherwise pass as 5.
  for (QChar c : digits)
    if (!c.isDigit() && (c.toLower() < QLatin1Char('a') || c.toLower() > QLatin1Char('f'))) return std::nullopt;
  // Still needed after the loop, since QChar::isDigit also holds for the digits of other scripts.
  bool ok = false;
  const int v = digits.toInt(&ok, 16);
  if (!ok) return std::nullopt;
  return v;
}

// Stops at the first error, so the options returned with one hold just what came before it and are
// not a complete set. An empty list is valid and gives the defaults.
ParseResult ParseOptions(const QStringList& args) {
  Parser p{args, 0, {}, false, false};
  while (p.next < args.size() && p.result.error.isEmpty()) p.One(args.at(p.next++));
  SimOptions& o = p.result.options;
  // Done after the loop, when the radio is final. The radio pointer is not null here: it starts at
  // the default model, and Radio replaces it with a model that was found.
  if (!p.addressGiven) o.address = o.radio->address;
  // Also left until the end, so that "--wire-duplex half --wire-baud 19200" works in either order.
  // The error is tested first because the line below sets it directly, without Fail, and would
  // overwrite an earlier one.
  if (o.duplex == Duplex::Half && p.result.error.isEmpty()) {
    // Zero can be read as "not given" because IntIn accepts no rate below 300.
    if (o.wireBaud == 0) p.result.error = QStringLiteral("--wire-duplex half needs --wire-baud");
    o.echo = true;  // on one wire the meter hears what it sends
  }
  return p.result;
}

namespace {

// Switches unit at one million, which itself counts as MHz: 30000 gives "30 kHz" and 7200000 gives
// "7.2 MHz".
QString Band(std::uint64_t hz) {
  if (hz >= 1'000'000) return QStringLiteral("%1 MHz").arg(double(hz) / 1e6);
  return QStringLiteral("%1 kHz").arg(double(hz) / 1e3);
}

// One line per model, from the table itself.
QString ModelLines() {
  QString lines;
  for (const QString& name : ModelNames()) {
    // Dereferenced without a check, which relies on FindModel knowing each name that ModelNames
    // lists.
    const RadioModel& m = *FindModel(name);
    // All six texts go into a single arg call, which fills the places in one pass, so a percent
    // sign in a label is not taken for a place. The ID is padded to two digits, so 5 would read
    // "05".
    lines += QStringLiteral("                     %1 %2: ID and address %3, %4 to %5%6\n")
                 .arg(name.leftJustified(8), QLatin1String(m.label),
                      QString::number(m.id, 16).toUpper().rightJustified(2, QLatin1Char('0')), Band(m.lowestHz),
                      Band(m.highestHz), m.vfoCommands ? QString() : QStringLiteral(", no 25 and 26"));
  }
  return lines;
}

}  // namespace

// Two fixed texts with the model lines between them, so a model added to the table shows up
// without an edit here. The rest is kept by hand: options, bounds, defaults and worked times. At
// 19200 baud, for example, a query of 7 bytes is 70 bits, or 3.6 ms, and a reply of 9 bytes is 90
// bits, or 4.7 ms.
QString HelpText() {
  return QStringLiteral(
             "Usage: nimbrel-sim [options]\n"
             "\n"
             "A stand-in for the receiver's control program: a CI-V CAT port on a pseudo-terminal\n"
             "and a window titled \"Perseus\" that shows the level being sent, the frequency and the mode.\n"
             "\n"
             "The port: a pty pair in raw mode; a symbolic link to its terminal side is put at\n"
             "the link path and removed again on exit (also on SIGINT, SIGTERM and SIGHUP). An\n"
             "existing link is replaced only when it is a link to a pseudo-terminal that is gone\n"
             "(one left by an earlier run); anything else at that path is refused. At start two\n"
             "lines go to standard output, for scripts to wait for:\n"
             "  link=<the link path>\n"
             "  pty=<the terminal device>\n"
             "\n"
             "Addresses: a frame sent to the sim's address or to 00 (broadcast) is answered,\n"
             "whatever the sender's address, E0 (the sim's own default) included; the reply goes\n"
             "to the sender. Only a byte-for-byte copy of a reply the sim has just sent counts\n"
             "as its own echo and is dropped; frames to other addresses are ignored.\n"
             "\n"
             "The commands answered (frequencies are ten BCD digits in five bytes, lowest first):\n"
             "  15 02            the S-meter level 0..255 in BCD: 15 02 00 00 to 15 02 02 55\n"
             "  03               the frequency of the VFO in use\n"
             "  04               its mode and filter (at start 04 02 01: AM, filter 1)\n"
             "  05 <freq>        set the frequency; FB\n"
             "  06 <mode> [fil]  set the mode (00 LSB, 01 USB, 02 AM, 03 CW, 04 RTTY, 05 FM,\n"
             "                   06 WFM, 07 CW-R, 08 RTTY-R), filter 01 to 03 (default 01); FB\n"
             "  00 <freq>, 01 <mode> [fil]  the same without a reply (transceive)\n"
             "  07 [00|01|A0|B0] VFO operation, VFO A, VFO B, A=B, exchange A and B; FB\n"
             "  25 00|01 [freq]  the frequency of the VFO in use (00) or the other (01), read or set\n"
             "  26 00|01 [mode data fil]  its mode, data mode 00 or 01 and filter, read or set\n"
             "  19 00            the model's ID: 19 00 <id>\n"
             "  0F [00|01]       split off or on, read or set (the models with 25 and 26 only)\n"
             "  14 0C [level]    the CW key speed 0..255, read or set (likewise)\n"
             "  1A 03 [index]    the filter width in use, read or set, numbered as an IC-7300 does (likewise)\n"
             "  1C 00, 16 02, 11, 14 02/07/08/0A, 1A 06\n"
             "                   transmitting, preamplifier, attenuator, RF gain, passband tuning,\n"
             "                   RF power, data mode: read only, at an IC-7300's defaults (likewise)\n"
             "  anything else, or a value out of range: FA (not acknowledged); so 07 D0/D1/D2\n"
             "                   (main and sub band) and 16 59/5A (dual watch, satellite mode),\n"
             "                   which none of the models has\n"
             "Both VFOs start at 7.200.000 MHz, AM, filter 1; VFO A is in use.\n"
             "\n"
             "Options:\n"
             "  --link PATH      where to put the link to the port\n"
             "                   (default $XDG_RUNTIME_DIR/nimbrel-sim.tty, else /tmp/nimbrel-sim-<uid>.tty)\n"
             "  --model NAME     the radio to pose as (default: default):\n") +
         ModelLines() +
         QStringLiteral(
             "  --address HEX    the receiver's CI-V address, 01 to EF (default: the model's; E0)\n"
             "  --log FILE       every frame in and out, with a time stamp, in hex; - for standard output\n"
             "\n"
             "Signal models (one of them; default --band):\n"
             "  --band           a fading band signal (QSB) over a noisy floor, as on a real band;\n"
             "                   as an IC-7300 or IC-R8600, on that radio's scale (S0 at 0, S9 at\n"
             "                   120, S9+60 at 241, as Hamlib reads it), as --level and --script\n"
             "                   give the raw number sent\n"
             "  --level N        a fixed level N, 0 to 255\n"
             "  --sweep [SECS]   up from 0 to 255 and down again, once every SECS seconds (default 10)\n"
             "  --script FILE    levels from FILE, or from standard input with -: one level per\n"
             "                   line, optionally followed by a hold time in milliseconds\n"
             "                   (\"120 500\" or \"120 500ms\"). A level without a hold answers one\n"
             "                   query; the last level stays. Blank lines and # comments are skipped.\n"
             "  --seed N         seed of --band and --noise, for a repeatable run\n"
             "\n"
             "Line behaviour:\n"
             "  --delay MS       answer MS milliseconds late (0 to 10000)\n"
             "  --echo, --bus-echo\n"
             "                   send every byte received straight back first, as a CI-V bus does\n"
             "                   (one wire: whatever a controller sends, it hears again)\n"
             "  --silent         answer nothing (the echo, if asked for, still comes; so do the\n"
             "                   broadcasts of --transceive and --foreign)\n"
             "  --refuse-meter   answer the meter query 15 02 with FA, as a radio without one does\n"
             "  --collisions N   every Nth reply is cut after its seventh byte (a meter reply after\n"
             "                   its first level byte; a shorter one before its FD) and jammed\n"
             "                   with FC FC FC, as after a collision: FE FE E0 94 15 02 01 FC FC FC\n"
             "  --transceive MS  every MS milliseconds (10 to 3600000) the frequency in use goes\n"
             "                   to all: FE FE 00 <address> 00 <frequency> FD\n"
             "  --foreign MS     every MS milliseconds another radio (address 7C) answers another\n"
             "                   controller (7E) with a meter level of 20, as on a shared bus\n"
             "  --noise          now and then put stray bytes between the frames\n"
             "  --wire-baud N    clock every byte both ways at N baud (300 to 4000000), ten bits a\n"
             "                   byte, as a serial line does: at 19200 a meter query takes 3.6 ms\n"
             "                   and its reply 4.7 ms (default: bytes pass at once, as on a pty)\n"
             "  --wire-duplex full|half\n"
             "                   with --wire-baud: full, a wire each way, as over USB (default);\n"
             "                   half, one wire for both ways, as on a CI-V bus: a reply waits\n"
             "                   until the query is off the wire, and the meter hears its own bytes\n"
             "                   as they go (the echo, as with --echo)\n"
             "\n"
             "Gqrx's remote control (instead of a radio, for meters that read Gqrx):\n"
             "  --gqrx-port N    answer Gqrx's remote-control lines on 127.0.0.1 port N (Gqrx's own\n"
             "                   is 7356): \"l STRENGTH\" (or \"l\") the signal model's level in dBFS,\n"
             "                   S9 (level 101) at -60.0 and 1.5 levels per dB, at most 0.0; \"f\" the\n"
             "                   frequency in Hz; \"m\" the mode and the passband, a line each; \"q\"\n"
             "                   closes the connection; \"_\" the version; \"u DSP\" 1 or 0, and\n"
             "                   \"U DSP 0\" or \"U DSP 1\" stops or starts the DSP; anything else\n"
             "                   \"RPRT 1\". While the DSP has never run the level is -200.0, while it\n"
             "                   is stopped the last one. At start a line gqrx=127.0.0.1:<N>\n"
             "                   follows the port's two lines\n"
             "  --gqrx-version V Gqrx's version, as 2.17.7 (the default); before 2.17.7 a new\n"
             "                   client's connect drops the older one, as in such a Gqrx\n"
             "  --gqrx-dsp-off   the DSP has not run yet: the level is -200.0 until \"U DSP 1\"\n"
             "\n"
             "Window:\n"
             "  --title TEXT     the window's title (default \"Perseus\")\n"
             "  --no-window      run without a window (no display needed)\n"
             "  -h, --help       this text\n"
             "\n"
             "Exit status: 0 after a clean stop, 1 when the port, the link, the log or the Gqrx port\n"
             "cannot be set up or no display is reachable, 2 for a bad command line or script.\n");
}

}  // namespace sim
