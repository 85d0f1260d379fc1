// The benchmark's instruments, run by scripts/bench beside the real programs:
//
//   respond LINK SECONDS PIDFILE [latency]   a receiver on a pty whose slave
//       end is linked at LINK: answers meter queries (and the few other CI-V
//       queries a rig control program asks first); from the first query on,
//       waits a second, then for SECONDS counts meter queries, every frame
//       that came (a program may send other queries beside the meter's) and
//       the CPU time of the processes named in PIDFILE (the program polling,
//       then optionally the X server); with "latency", and when the polling
//       program has a window on the X display, also the time from each reply's
//       write to the needle's pixels changing on the screen. That watching
//       reads the screen often and costs the X server work, so the CPU and
//       cadence figures come from runs without it.
//   poll LINK INTERVAL [restart]   the anchor: a free-running precise Qt timer
//       that sends a meter query every second tick and drains the replies on
//       the others, never restarted; with "restart", switched off and on
//       around each tick's work as the meter's timer is, which shows what
//       that rule alone costs.
//   windows N                      N managed top-level windows, the last
//       titled "Perseus" (as when the receiver program is started after the
//       rest of the desktop), kept until killed; "ready" once all are managed
//       (openbox takes minutes to manage a thousand).
//   wine N                         a window shaped as Wine's virtual desktop
//       holding N mapped windows, the last (the topmost) titled "Perseus".
//   cpu SECONDS PID...             CPU time of the processes over SECONDS.
//   startup -- PROGRAM ARGS...     runs the program and gives the time from
//       its exec to its first window viewable, and its peak resident memory a
//       second later; then ends it.
//
// Each prints one line of key=value figures. CPU time is the sum over every
// thread of a process, from the scheduler's nanosecond accounts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nanoseconds on a CPU, all threads of the process; 0 when it is gone.
double CpuMs(pid_t pid) {
  if (pid <= 0) return 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  double ns = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double onCpu = 0;
    if (stat >> onCpu) ns += onCpu;
  }
  closedir(dir);
  return ns / 1e6;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

std::vector<pid_t> ReadPids(const char* file) {
  std::vector<pid_t> pids;
  std::ifstream in(file);
  long pid = 0;
  while (in >> pid) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// ---- X ----

struct X {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;

  X() {
    if (!std::getenv("DISPLAY")) return;
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      c = nullptr;
      return;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  }
  ~X() {
    if (c) xcb_disconnect(c);
  }
  explicit operator bool() const { return c != nullptr; }

  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }

  std::vector<uint32_t> Longs(xcb_window_t w, xcb_atom_t property) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                                     nullptr);
    std::vector<uint32_t> out;
    if (r && r->format == 32) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
      out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
  }

  // The viewable client window of a process, by _NET_WM_PID.
  std::optional<xcb_window_t> WindowOf(pid_t pid) {
    const xcb_atom_t wmPid = Atom("_NET_WM_PID");
    for (uint32_t w : Longs(root, Atom("_NET_CLIENT_LIST"))) {
      const std::vector<uint32_t> p = Longs(w, wmPid);
      if (p.empty() || static_cast<pid_t>(p.front()) != pid) continue;
      auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      if (viewable) return w;
    }
    return std::nullopt;
  }

  std::optional<std::pair<int, int>> Origin(xcb_window_t w) {
    auto* r = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (!r) return std::nullopt;
    std::pair<int, int> at{r->dst_x, r->dst_y};
    std::free(r);
    return at;
  }

  // The screen's pixels of one row, as the X server holds them.
  std::string Row(int x, int y, int width) {
    auto* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                         static_cast<uint16_t>(width), 1, ~0u),
        nullptr);
    std::string row;
    if (r) row.assign(reinterpret_cast<const char*>(xcb_get_image_data(r)), xcb_get_image_data_length(r));
    std::free(r);
    return row;
  }
};

// ---- respond ----

// The row of the meter face watched for the needle: every needle position the
// responder's levels give crosses it, each at another column.
constexpr int kWatchRow = 100;
constexpr int kMeterWidth = 353;

class Responder {
 public:
  Responder(const char* link) {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    // Held open, so that the master never reads a hang-up between users.
    FSlave = open(ptsname(FMaster), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(FSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(FSlave, TCSANOW, &raw);
    unlink(link);
    if (symlink(ptsname(FMaster), link) != 0) std::perror("symlink");
    fcntl(FMaster, F_SETFL, O_NONBLOCK);
  }
  bool Ok() const { return FSlave >= 0; }
  int Fd() const { return FMaster; }

  // Reads what came; returns how many meter queries were answered.
  int Serve() {
    char buf[512];
    int meterQueries = 0;
    ssize_t n;
    while ((n = read(FMaster, buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n; ++i) {
        const auto byte = static_cast<uint8_t>(buf[i]);
        FFrame.push_back(byte);
        if (byte != 0xFD) continue;
        if (Answer()) ++meterQueries;
        if (FFrame.size() >= 6 && (FFrame[4] == 0x25 || FFrame[4] == 0x03)) ++frequencyQueries;
        ++frames;
        FFrame.clear();
      }
    return meterQueries;
  }
  std::function<void()> BeforeMeterReply;
  long frequencyQueries = 0;  // 03, or 25 00: asked by flrig with every S-meter query
  long frames = 0;            // every frame that came, whatever it asked

 private:
  bool Answer() {
    // From the last preamble on: whatever came before it is not a query.
    size_t start = FFrame.size();
    for (size_t i = 0; i + 1 < FFrame.size(); ++i)
      if (FFrame[i] == 0xFE && FFrame[i + 1] == 0xFE && (i + 2 >= FFrame.size() || FFrame[i + 2] != 0xFE)) start = i;
    FFrame.erase(FFrame.begin(), FFrame.begin() + static_cast<std::ptrdiff_t>(std::min(start, FFrame.size())));
    if (FFrame.size() < 6) return false;
    const uint8_t rig = FFrame[2], controller = FFrame[3], command = FFrame[4];
    std::vector<uint8_t> body;
    bool meter = false;
    if (command == 0x15 && FFrame.size() >= 7 && FFrame[5] == 0x02) {
      // Levels 22..200, each step moving the needle by a good many columns.
      FLevel = 22 + (FLevel - 22 + 67) % 179;
      body = {0x15, 0x02, static_cast<uint8_t>(FLevel / 100), static_cast<uint8_t>((FLevel / 10 % 10) << 4 | FLevel % 10)};
      meter = true;
    } else if (command == 0x19) {
      body = {0x19, 0x00, rig};
    } else if (command == 0x03) {
      body = {0x03, 0x00, 0x00, 0x20, 0x14, 0x00};  // 14.200.000 Hz
    } else if (command == 0x04) {
      body = {0x04, 0x01, 0x01};  // USB, filter 1
    } else if (command == 0x15 || command == 0x14 || command == 0x16 || command == 0x1A) {
      body.assign(FFrame.begin() + 4, FFrame.end() - 1);
      if (body.size() <= 2) body.insert(body.end(), {0x00, 0x00});
    } else {
      body = {0xFB};
    }
    std::vector<uint8_t> reply = {0xFE, 0xFE, controller, rig};
    reply.insert(reply.end(), body.begin(), body.end());
    reply.push_back(0xFD);
    if (meter && BeforeMeterReply) BeforeMeterReply();
    if (write(FMaster, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return false;
    return meter;
  }

  int FMaster = -1;
  int FSlave = -1;
  int FLevel = 22;
  std::vector<uint8_t> FFrame;
};

int Respond(const char* link, double seconds, const char* pidFile, bool latency) {
  Responder responder(link);
  if (!responder.Ok()) return 1;
  X x;
  std::vector<pid_t> pids;
  std::optional<std::pair<int, int>> meterAt;
  std::string baseline;
  std::optional<Clock::time_point> written;
  std::vector<double> latencies;
  int missed = 0;
  // The needle cannot move before the next poll tick reads the reply: the
  // screen is looked at from a millisecond before the earliest change seen,
  // so that the looking does not keep the X server busy the whole time.
  Clock::duration earliest = Clock::duration::max();
  responder.BeforeMeterReply = [&] {
    if (!meterAt) return;
    baseline = x.Row(meterAt->first, meterAt->second + kWatchRow, kMeterWidth);
    written.reset();
  };

  long queries = 0;
  bool measuring = false;
  std::optional<Clock::time_point> first;
  Clock::time_point start, end;
  std::vector<double> cpu0;
  long frequencyAtStart = 0, framesAtStart = 0;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (measuring && now >= end) break;
    if (first && !measuring && now >= *first + std::chrono::seconds(1)) {
      measuring = true;
      start = now;
      end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      for (pid_t p : pids) cpu0.push_back(CpuMs(p));
      frequencyAtStart = responder.frequencyQueries;
      framesAtStart = responder.frames;
    }
    pollfd p{responder.Fd(), POLLIN, 0};
    const timespec wait{0, written || !baseline.empty() ? 100'000 : 5'000'000};
    ppoll(&p, 1, &wait, nullptr);
    const int answered = responder.Serve();
    if (answered > 0) {
      if (!first) {
        first = Clock::now();
        pids = ReadPids(pidFile);
        if (latency && x && !pids.empty())
          if (const auto w = x.WindowOf(pids.front())) meterAt = x.Origin(*w);
      }
      if (measuring) queries += answered;
      if (!baseline.empty()) written = Clock::now();
    }
    if (written && (earliest == Clock::duration::max() ||
                    Clock::now() - *written >= earliest - std::chrono::milliseconds(1))) {
      const Clock::duration since = Clock::now() - *written;
      if (x.Row(meterAt->first, meterAt->second + kWatchRow, kMeterWidth) != baseline) {
        if (measuring) latencies.push_back(Ms(since));
        earliest = std::min(earliest, since);
        written.reset();
        baseline.clear();
      } else if (since > std::chrono::seconds(1)) {
        if (measuring) ++missed;
        written.reset();
        baseline.clear();
      }
    }
  }
  const double wallS = Ms(Clock::now() - start) / 1000;
  const long frames = responder.frames - framesAtStart;
  std::printf("rate=%.3f queries=%ld frequency_queries=%ld frames=%ld", static_cast<double>(queries) / wallS, queries,
              responder.frequencyQueries - frequencyAtStart, frames);
  for (size_t i = 0; i < pids.size(); ++i) {
    const double cpu = CpuMs(pids[i]) - cpu0[i];
    std::printf(" cpu%zu_ms_per_s=%.3f cpu%zu_ms_per_query=%.4f cpu%zu_ms_per_frame=%.4f", i, cpu / wallS, i,
                queries ? cpu / static_cast<double>(queries) : 0.0, i,
                frames ? cpu / static_cast<double>(frames) : 0.0);
  }
  std::printf(" latency_n=%zu latency_p50=%.3f latency_p95=%.3f latency_missed=%d\n", latencies.size(),
              Percentile(latencies, 0.5), Percentile(latencies, 0.95), missed);
  return 0;
}

// ---- poll: the anchor ----

int Poll(int argc, char** argv, const char* link, int interval, bool restart) {
  QCoreApplication app(argc, argv);
  const int fd = open(link, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 1;
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  cfsetspeed(&raw, B19200);
  tcsetattr(fd, TCSANOW, &raw);
  static const char query[] = "\xFE\xFE\xE0\xE1\x15\x02\xFD";
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  bool send = true;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (restart) timer.stop();
    if (send) {
      if (write(fd, query, 7) != 7) return;
    } else {
      char buf[256];
      while (read(fd, buf, sizeof buf) > 0) {
      }
    }
    send = !send;
    if (restart) timer.start(interval);
  });
  timer.start(interval);
  return QCoreApplication::exec();
}

// ---- windows ----

int Windows(int count) {
  X x;
  if (!x) return 1;
  const xcb_atom_t netName = x.Atom("_NET_WM_NAME"), utf8 = x.Atom("UTF8_STRING");
  for (int i = 0; i < count; ++i) {
    const xcb_window_t w = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, w, x.root, static_cast<int16_t>(20 + i % 40 * 10),
                      static_cast<int16_t>(20 + i % 30 * 10), 120, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string title = i == count - 1 ? "Perseus" : "Window " + std::to_string(i);
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, static_cast<uint32_t>(title.size()),
                        title.data());
    xcb_map_window(x.c, w);
  }
  xcb_flush(x.c);
  const xcb_atom_t clientList = x.Atom("_NET_CLIENT_LIST");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(300);
  while (static_cast<int>(x.Longs(x.root, clientList).size()) < count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::printf("ready\n");
  std::fflush(stdout);
  // Until killed, or until the X server ends.
  while (xcb_generic_event_t* event = xcb_wait_for_event(x.c)) std::free(event);
  return 0;
}

// ---- wine: a Wine virtual desktop ----

int Wine(int count) {
  X x;
  if (!x) return 1;
  const xcb_window_t desktop = xcb_generate_id(x.c);
  xcb_create_window(x.c, XCB_COPY_FROM_PARENT, desktop, x.root, 20, 20, 800, 600, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::string title = "Bench - Wine desktop";
  xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, desktop, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  static const char wmClass[] = "explorer.exe\0explorer.exe";
  xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, desktop, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                      wmClass);
  // The Windows programs' windows inside it, the receiver's made last: on top.
  for (int i = 0; i < count; ++i) {
    const xcb_window_t w = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, w, desktop, static_cast<int16_t>(i % 40 * 10),
                      static_cast<int16_t>(i % 30 * 10), 120, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      0, nullptr);
    const std::string name = i == count - 1 ? "Perseus" : "Window " + std::to_string(i);
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(name.size()), name.data());
    xcb_map_window(x.c, w);
  }
  xcb_map_window(x.c, desktop);
  xcb_flush(x.c);
  const xcb_atom_t clientList = x.Atom("_NET_CLIENT_LIST");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (x.Longs(x.root, clientList).empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(x.c)) std::free(event);
  return 0;
}

// ---- cpu ----

int Cpu(double seconds, const std::vector<pid_t>& pids) {
  std::vector<double> before;
  for (pid_t p : pids) before.push_back(CpuMs(p));
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  for (size_t i = 0; i < pids.size(); ++i) std::printf("%scpu%zu_ms_per_s=%.3f", i ? " " : "", i, (CpuMs(pids[i]) - before[i]) / seconds);
  std::printf("\n");
  return 0;
}

// ---- startup ----

double PeakRssMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  double kb = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kb;
      break;
    }
  }
  return kb / 1024;
}

int Startup(char** program) {
  X x;
  if (!x) return 1;
  const Clock::time_point t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  std::optional<xcb_window_t> window;
  const Clock::time_point deadline = t0 + std::chrono::seconds(20);
  while (!window && Clock::now() < deadline) {
    window = x.WindowOf(child);
    if (!window) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double viewableMs = Ms(Clock::now() - t0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double peak = PeakRssMb(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (!window) return 1;
  std::printf("viewable_ms=%.3f peak_rss_mb=%.3f\n", viewableMs, peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "respond" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "latency")))
    return Respond(argv[2], std::atof(argv[3]), argv[4], argc == 6);
  if (mode == "poll" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "restart")))
    return Poll(argc, argv, argv[2], std::atoi(argv[3]), argc == 5);
  if (mode == "windows" && argc == 3) return Windows(std::atoi(argv[2]));
  if (mode == "wine" && argc == 3) return Wine(std::atoi(argv[2]));
  if (mode == "cpu" && argc >= 4) {
    std::vector<pid_t> pids;
    for (int i = 3; i < argc; ++i) pids.push_back(std::atoi(argv[i]));
    return Cpu(std::atof(argv[2]), pids);
  }
  if (mode == "startup" && argc >= 4 && std::string(argv[2]) == "--") return Startup(argv + 3);
  std::fprintf(stderr,
               "usage: %s respond LINK SECONDS PIDFILE | poll LINK INTERVAL [restart] | windows N | wine N | "
               "cpu SECONDS PID... | "
               "startup -- PROGRAM ARGS...\n",
               argv[0]);
  return 2;
}
