// While the meter runs (its name on the session bus), tells it of every
// window (frame, minimized, active, stacking) at each change and once a
// second, and carries out what it asks of a window: a new place, minimized
// or not, kept above, made active. The same words as the meter's KWin script.
const { Gio, GLib, Meta } = imports.gi;
const Main = imports.ui.main;

const SERVICE = 'org.nimbrel.Meter';
const PATH = '/Docking';
const INTERFACE = 'org.nimbrel.Docking';
// A request the meter left unanswered this long is asked again.
const WAIT_MS = 30000;

class Docking {
    constructor() {
        this._signals = [];
        this._windowSignals = new Map();
        this._beat = 0;
        this._waiting = false;
        this._waits = 0;
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, SERVICE, Gio.BusNameWatcherFlags.NONE,
            () => this._start(), () => this._stop());
    }

    destroy() {
        Gio.bus_unwatch_name(this._watch);
        this._stop();
    }

    _start() {
        this._stop();
        const display = global.display;
        this._signals.push([display, display.connect('window-created', (d, w) => { this._watchWindow(w); this._report(); })]);
        this._signals.push([display, display.connect('notify::focus-window', () => this._report())]);
        for (const w of this._windows()) this._watchWindow(w);
        this._beat = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 1000, () => {
            if (!this._waiting) this._wait();
            this._report();
            return GLib.SOURCE_CONTINUE;
        });
        this._wait();
        this._report();
    }

    _stop() {
        if (this._beat) GLib.source_remove(this._beat);
        this._beat = 0;
        for (const [object, id] of this._signals) object.disconnect(id);
        this._signals = [];
        for (const [w, ids] of this._windowSignals) for (const id of ids) w.disconnect(id);
        this._windowSignals.clear();
    }

    _windows() {
        return global.get_window_actors().map(a => a.meta_window).filter(w => w && !w.is_override_redirect());
    }

    _watchWindow(w) {
        if (this._windowSignals.has(w)) return;
        const report = () => this._report();
        this._windowSignals.set(w, [
            w.connect('position-changed', report), w.connect('size-changed', report),
            w.connect('notify::minimized', report), w.connect('notify::title', report),
            w.connect('unmanaged', () => { this._windowSignals.delete(w); this._report(); }),
        ]);
    }

    _report() {
        const windows = this._windows();
        const stacked = global.display.sort_windows_by_stacking(windows);
        const rect = r => [r.x, r.y, r.width, r.height];
        const list = windows.map((w, i) => ({
            id: String(w.get_id()),
            caption: w.get_title() || '',
            pid: w.get_pid(),
            frame: rect(w.get_frame_rect()),
            client: rect(w.get_frame_rect()),
            minimized: w.minimized,
            keepAbove: w.is_above(),
            active: global.display.focus_window === w,
            dialog: w.get_transient_for() !== null || w.get_window_type() !== Meta.WindowType.NORMAL,
            since: i + 1,
            stacking: stacked.indexOf(w),
        }));
        const area = global.display.get_monitor_geometry(global.display.get_primary_monitor());
        this._call('Report', new GLib.Variant('(s)', [JSON.stringify({windows: list, screens: [rect(area)]})]), -1, null);
    }

    // One wait at a time: the answer to one given up on starts no new one.
    _wait() {
        this._waiting = true;
        const mine = ++this._waits;
        this._call('Wait', null, WAIT_MS, (answer) => {
            if (mine !== this._waits) return;
            this._waiting = false;
            // Without an answer the next beat asks again.
            if (answer === null) return;
            this._carryOut(answer);
            if (this._beat) this._wait();
        });
    }

    _call(method, args, timeout, done) {
        Gio.DBus.session.call(SERVICE, PATH, INTERFACE, method, args, null, Gio.DBusCallFlags.NONE, timeout, null,
            (connection, result) => {
                let answer = null;
                try {
                    answer = connection.call_finish(result).deep_unpack()[0];
                } catch (e) {
                    // The meter has ended, or is busy: the next beat asks again.
                }
                if (done) done(answer);
            });
    }

    _carryOut(answer) {
        let requests;
        try {
            requests = JSON.parse(answer);
        } catch (e) {
            log(`nimbrel-docking: the meter's request is not understood: ${e}`);
            return;
        }
        if (!Array.isArray(requests)) return;
        const windows = this._windows();
        for (const request of requests) {
            const w = windows.find(x => String(x.get_id()) === String(request.window));
            if (!w) continue;
            if (Array.isArray(request.frame) && request.frame.length === 4)
                w.move_frame(true, request.frame[0], request.frame[1]);
            if (request.keepAbove === true) w.make_above();
            if (request.keepAbove === false) w.unmake_above();
            if (request.minimized === true) w.minimize();
            if (request.minimized === false) w.unminimize();
            if (request.activate === true) Main.activateWindow(w);
        }
    }
}

let docking = null;

function init() {}

function enable() {
    docking = new Docking();
}

function disable() {
    docking.destroy();
    docking = null;
}
