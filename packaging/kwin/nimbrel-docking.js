// Loaded into KWin by the meter (org.kde.kwin.Scripting.loadScript) on a
// Wayland session, where the meter can neither see the receiver's window nor
// place its own. It tells the meter of every window (frame, minimized,
// active, stacking) over the session bus, at each change and once a second,
// and carries out what the meter asks of a window: a new frame, minimized or
// not, kept above, made active. The meter unloads it when it ends.
var SERVICE = "org.nimbrel.Meter";
var PATH = "/Docking";
var INTERFACE = "org.nimbrel.Docking";
// A request the meter left unanswered this long is asked again.
var WAIT_AGAIN_MS = 30000;

function rect(r) {
    return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)];
}

function describe(w, order) {
    return {
        id: w.internalId.toString(),
        caption: w.caption,
        pid: w.pid,
        frame: rect(w.frameGeometry),
        // The client area: KWin 5.27 names it the buffer (a Wayland surface
        // without the frame KWin draws around it).
        client: rect(w.clientGeometry || w.bufferGeometry || w.frameGeometry),
        minimized: w.minimized,
        keepAbove: w.keepAbove,
        active: w === workspace.activeClient,
        dialog: w.transient || !w.normalWindow,
        since: order + 1,
        stacking: w.stackingOrder
    };
}

function report() {
    var list = workspace.clientList();
    var windows = [];
    for (var i = 0; i < list.length; ++i)
        if (list[i].managed !== false) windows.push(describe(list[i], i));
    var screens = [];
    for (var s = 0; s < workspace.numScreens; ++s)
        screens.push(rect(workspace.clientArea(KWin.ScreenArea, s, workspace.currentDesktop)));
    callDBus(SERVICE, PATH, INTERFACE, "Report", JSON.stringify({windows: windows, screens: screens}));
}

function byId(id) {
    var list = workspace.clientList();
    for (var i = 0; i < list.length; ++i)
        if (list[i].internalId.toString() === id) return list[i];
    return null;
}

function carryOut(request) {
    var w = byId(String(request.window));
    if (!w) return;
    if (Array.isArray(request.frame) && request.frame.length === 4)
        w.frameGeometry = {x: request.frame[0], y: request.frame[1], width: request.frame[2], height: request.frame[3]};
    if (typeof request.keepAbove === "boolean") w.keepAbove = request.keepAbove;
    if (typeof request.minimized === "boolean") w.minimized = request.minimized;
    if (request.activate === true) workspace.activeClient = w;
}

// The meter answers a wait with what it asks, as a JSON list, when it has
// something to ask or after a while with an empty one. One wait at a time:
// the answer to one given up on (asked again after WAIT_AGAIN_MS) is carried
// out, but starts no new one.
var waitingSince = 0;
var waits = 0;
function wait() {
    var mine = ++waits;
    waitingSince = Date.now();
    callDBus(SERVICE, PATH, INTERFACE, "Wait", function (answer) {
        try {
            var requests = JSON.parse(answer);
            for (var i = 0; i < requests.length; ++i) carryOut(requests[i]);
        } catch (e) {
            print("nimbrel-docking: the meter's request is not understood: " + e);
        }
        if (mine !== waits) return;
        waitingSince = 0;
        wait();
        report();
    });
}

function watch(w) {
    w.frameGeometryChanged.connect(report);
    w.captionChanged.connect(report);
}

var list = workspace.clientList();
for (var i = 0; i < list.length; ++i) watch(list[i]);
workspace.clientAdded.connect(function (w) { watch(w); report(); });
workspace.clientRemoved.connect(report);
workspace.clientActivated.connect(report);
workspace.clientMinimized.connect(report);
workspace.clientUnminimized.connect(report);

var beat = new QTimer();
beat.interval = 1000;
beat.timeout.connect(function () {
    if (waitingSince === 0 || Date.now() - waitingSince > WAIT_AGAIN_MS) wait();
    report();
});
beat.start();
wait();
report();
