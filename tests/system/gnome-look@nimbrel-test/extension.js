// For the system tests: what GNOME Shell knows of the window of a title
// (Window: "X Y" of its frame, then minimized, above and active, each yes or
// no; empty when there is none), and a move, minimize, unminimize or
// activation of it (Do), over the session bus as org.nimbrel.TestLook.
const { Gio } = imports.gi;
const Main = imports.ui.main;

const XML = `<node><interface name="org.nimbrel.TestLook">
  <method name="Window"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
  <method name="Do"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="i" direction="in"/><arg type="i" direction="in"/></method>
</interface></node>`;

function byTitle(title) {
    return global.get_window_actors().map(a => a.meta_window).find(w => w && w.get_title() === title) || null;
}

const Look = {
    Window(title) {
        const w = byTitle(title);
        if (!w) return '';
        const f = w.get_frame_rect();
        const yes = b => (b ? 'yes' : 'no');
        return `${f.x} ${f.y} ${yes(w.minimized)} ${yes(w.is_above())} ${yes(global.display.focus_window === w)}`;
    },
    Do(title, action, x, y) {
        const w = byTitle(title);
        if (!w) return;
        if (action === 'move') w.move_frame(true, x, y);
        if (action === 'minimize') w.minimize();
        if (action === 'unminimize') w.unminimize();
        if (action === 'activate') Main.activateWindow(w);
    },
};

let exported = null;
let owner = 0;

function init() {}

function enable() {
    exported = Gio.DBusExportedObject.wrapJSObject(XML, Look);
    exported.export(Gio.DBus.session, '/Look');
    owner = Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.nimbrel.TestLook', Gio.BusNameOwnerFlags.NONE, null, null);
}

function disable() {
    Gio.bus_unown_name(owner);
    exported.unexport();
    exported = null;
}
