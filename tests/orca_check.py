"""The first run and a launch by keys alone, as Orca speaks them: the drive list says its drive,
an arrow there the drive it changes to, and the folder list follows; the first arrow in the game's
list says duke3d.exe, "Update" says what it saved as it is pressed and no longer once another
folder is opened, "Return to Quorvel" leads to the maps, whose first arrow says the first map, the
launch starts the game, and the about window is read as it shows.
Orca runs with its debug log written a line at a time; its speech server, speech-dispatcher,
writes what it is given to a text file and plays nothing. Each step waits for a line of the log.
Run by with_orca.sh, on an X server, a window manager and a session bus of its own:
    python3 orca_check.py QUORVEL"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # Orca's own, with its modules
# How long a step may take before the test gives up: a bound for a fault, not a pause.
PATIENCE = 20


def fail(message, log=None):
    print("FAIL: " + message, file=sys.stderr)
    if log is not None and os.environ.get("ORCA_CHECK_LOG"):
        shutil.copy(log.path, os.environ["ORCA_CHECK_LOG"])  # the whole log, to read the why
    if log is not None:
        print("What Orca said:\n" + "\n".join(log.transcript()), file=sys.stderr)
    sys.exit(1)


class OrcaLog:
    """Orca's debug log, read as it grows: its key presses and what it gave to speech."""

    # A key is heard when it is pressed or let go: Orca may leave the press out of its log.
    KEY = re.compile(r"^vvvvv PROCESS ATSPI_KEY_(PRESSED|RELEASED)_EVENT: '(.*)' \(\d+\) vvvvv$")
    SPEECH = re.compile(r"^\S+ - SPEECH OUTPUT: '(.*)' ?\{")

    def __init__(self, path):
        self.path = path
        # ("pressed" or "released", key) and ("speech", text), in the order of the log
        self.events = []
        self._read = 0
        self._rest = ""

    def _update(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                log.seek(self._read)
                chunk = log.read()
                self._read = log.tell()
        except FileNotFoundError:
            return
        lines = (self._rest + chunk).split("\n")
        self._rest = lines.pop()  # a line not yet ended
        for line in lines:
            key = self.KEY.match(line)
            speech = self.SPEECH.match(line)
            if key:
                self.events.append((key.group(1).lower(), key.group(2)))
            elif speech:
                self.events.append(("speech", speech.group(1).strip()))

    def mark(self):
        self._update()
        return len(self.events)

    def spoken(self, since):
        self._update()
        return [text for kind, text in self.events[since:] if kind == "speech"]

    def wait(self, what, condition, since):
        """Waits until `condition` holds for what was spoken since `since`; returns that."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            said = self.spoken(since)
            if condition(said):
                return said
            time.sleep(0.02)
        fail("Orca did not say " + what, self)

    def wait_for_key(self, name, since):
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            self._update()
            if any(text == name for kind, text in self.events[since:] if kind != "speech"):
                return
            time.sleep(0.02)
        fail("Orca did not hear the key " + name, self)

    def transcript(self):
        self._update()
        return [text if kind == "speech" else "[%s]" % text
                for kind, text in self.events if kind != "pressed"]


def says(phrase):
    return lambda said: any(phrase in text for text in said)


def says_all(*phrases):
    return lambda said: all(any(phrase in text for text in said) for phrase in phrases)


def line(text):
    """A line as it was given to speech, without the full stop Orca ends it with."""
    return text.removeprefix("notification ").removesuffix(".")


def says_line(whole):
    """Whether a line said is `whole`, not just begins with it ("/" is not "/tmp")."""
    return lambda said: any(line(text) == whole for text in said)


def said_drive(log, since):
    """The drive the drive list says it is on as it is entered: the line after its name."""
    said = log.wait("the drive list and its drive", lambda said: "Drive combo box." in said
                    and said.index("Drive combo box.") + 1 < len(said), since)
    return line(said[said.index("Drive combo box.") + 1]).split(" [")[0]


class Session:
    """Orca, its speech server and Quorvel, each started here and stopped at the end."""

    def __init__(self, top):
        self.top = top
        self.processes = []
        self.game = None  # the game's process, which Quorvel starts
        home = os.path.join(top, "home")
        runtime = os.path.join(top, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        # Nothing of Orca's, speech-dispatcher's or dconf's goes to the real home folder.
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
                        GSETTINGS_BACKEND="memory", LC_ALL="C.UTF-8", LANGUAGE="en",
                        SPEECHD_ADDRESS="unix_socket:" + os.path.join(runtime, "speechd.sock"))
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)  # Qt is to find Orca itself
        self.spoken_file = os.path.join(top, "spoken.txt")
        self.log = OrcaLog(os.path.join(top, "orca.log"))

    def start(self, command, **options):
        process = subprocess.Popen(command, env=options.pop("env", self.env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **options)
        self.processes.append(process)
        return process

    def start_speech(self):
        """speech-dispatcher with one output module, which appends each text to a file. Its audio
        goes to libao's null device: no sound card is opened."""
        config = os.path.join(self.top, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write('AddModule "file" "sd_generic" "file.conf"\n'
                       'DefaultModule "file"\nDefaultLanguage "en"\nAudioOutputMethod "libao"\n'
                       'LogLevel 3\nLogDir "%s"\n' % os.path.join(self.top, "speechd-log"))
        with open(os.path.join(config, "modules", "file.conf"), "w") as conf:
            conf.write("GenericExecuteSynth \"printf '%%s\\\\n' \\'$DATA\\' >>%s\"\n"
                       'AddVoice "en" "MALE1" "file"\n' % self.spoken_file)
        with open(os.path.join(self.env["HOME"], ".libao"), "w") as libao:
            libao.write("default_driver=null\n")
        socket = self.env["SPEECHD_ADDRESS"].split(":", 1)[1]
        self.start(["speech-dispatcher", "--run-single", "--timeout", "0",
                    "--communication-method", "unix_socket", "--socket-path", socket,
                    "--config-dir", config])
        deadline = time.monotonic() + PATIENCE
        while not os.path.exists(socket):
            if time.monotonic() > deadline:
                fail("speech-dispatcher did not start")
            time.sleep(0.02)

    def start_orca(self):
        since = self.log.mark()
        self.start([PYTHON, os.path.join(HERE, "run_orca.py"), self.log.path,
                    os.path.join(self.env["XDG_DATA_HOME"], "orca")])
        self.log.wait("that it is on", says("Screen reader on."), since)

    def stop(self):
        if self.game:
            try:
                os.kill(self.game, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def key(self, name, orca_name=None):
        """Presses `name` as the keyboard does (XTest), once Orca has heard it; returns the mark
        of the log from which what it caused is said."""
        since = self.log.mark()
        subprocess.run(["xdotool", "key", name], check=True, env=self.env)
        self.log.wait_for_key(orca_name or name, since)
        return since


def lines_between(log, first, last):
    """What was spoken from mark `first` up to mark `last`."""
    log._update()
    return [text for kind, text in log.events[first:last] if kind == "speech"]


def change_drive(session, key, drive, folder):
    """Presses `key` in the drive list: the drive it changes to is said at the press, then the
    folder the folder list opens there; the keyboard stays in the drive list, so the folder list
    itself is not read."""
    log = session.log
    since = session.key(key)
    log.wait("the drive %s at the press" % drive, says_line(drive), since)
    said = log.wait("the folder list opening " + folder, says_line("Open folder: " + folder), since)
    opened = [line(text) for text in said].index("Open folder: " + folder)
    if drive not in [line(text) for text in said[:opened]]:
        fail("the drive %s was said only after the folder list opened %s" % (drive, folder), log)
    if "Folders." in said:
        fail("the folder list was read as %s changed the drive: Orca left the drive list" % key,
             log)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as top:
        session = Session(top)
        try:
            session.start_speech()
            session.start_orca()
            run(session, program, top)
        finally:
            session.stop()
        spoken = open(session.spoken_file, encoding="utf-8").read()
        # The speech server was given what Orca said: the last step's words are in its file.
        if "Version 1.0" not in spoken:
            fail("the speech server did not get Orca's speech", session.log)
        print("What Orca said:\n" + "\n".join(session.log.transcript()))
    print("PASS: the drive, the drive changed to with the folder list following, duke3d.exe on"
          " the first arrow, Update's result at the press and not after another folder, the first"
          " map on the first arrow, the launch and the about window, as Orca speaks them")


def run(session, program, top):
    log = session.log
    start = os.path.join(top, "start")
    game = os.path.join(start, "game")
    os.makedirs(os.path.join(start, "dukemaps"))
    os.makedirs(game)
    launched = os.path.join(top, "launched")
    # The game: tells that it was started and with what, then waits to be ended.
    with open(os.path.join(game, "duke3d.exe"), "w") as exe:
        exe.write('#!/bin/sh\necho "$$ $*" >"%s.new" && mv "%s.new" "%s"\nexec sleep 600\n'
                  % (launched, launched, launched))
    os.chmod(os.path.join(game, "duke3d.exe"), 0o755)
    for name in ("e1l2.map", "e1l1.map"):
        open(os.path.join(start, "dukemaps", name), "w").close()

    # The first run: no quorvel.ini, so the configuration window, on the drive list.
    since = log.mark()
    session.start([program], cwd=start, env=dict(session.env, QT_QPA_PLATFORM="xcb"))
    drive = said_drive(log, since)
    if not (start + "/").startswith(drive.rstrip("/") + "/"):
        fail("the drive list says %r, not the drive of %s" % (drive, start), log)
    if drive == "/":
        fail("the test needs a drive besides /, as with_orca.sh gives it on /tmp", log)

    # Up: the drive above, "/", is said at the press, and the folder list follows it there.
    change_drive(session, "Up", "/", "/")
    since = session.key("Tab")
    log.wait("the folder list at the root", says_all("Folders.", "open folder, level 1"), since)
    # Entered again, the drive list says the drive it changed to.
    since = session.key("shift+Tab", "Backtab")
    if said_drive(log, since) != "/":
        fail("the drive list, entered again, does not say /", log)
    # Down: back to the drive of the start folder, where the folder list comes back to it.
    change_drive(session, "Down", drive, start)

    # Into the folder list, down to "game" and open it: told at once.
    since = session.key("Tab")
    log.wait("the folder list and its open folder", says_all("Folders.", "open folder"), since)
    since = session.key("Down")
    log.wait("the first subfolder", says("dukemaps."), since)
    since = session.key("Down")
    log.wait("the next subfolder", says("game."), since)
    since = session.key("Return")
    log.wait("the folder opened", says("Open folder: " + game), since)

    # Update, then the game's list: its first arrow selects duke3d.exe and says it.
    since = session.key("Tab")
    log.wait("the Update button", says("Update push button."), since)
    since = session.key("Tab")
    log.wait("the game's list", says("Game program."), since)
    since = session.key("Down")
    log.wait("duke3d.exe on the first arrow", says("duke3d.exe"), since)

    # Back to Update and press it: what it saved is said at the press.
    since = session.key("shift+Tab", "Backtab")
    log.wait("the Update button", says("Update push button."), since)
    since = session.key("space")
    log.wait("what Update saved, at the press",
             says("Saved: the game folder is " + game), since)

    # Entered again, the game's list says the line selected in it.
    since = session.key("Tab")
    log.wait("the game's list and its selected line", says_all("Game program.", "duke3d.exe"),
             since)
    since = session.key("shift+Tab", "Backtab")
    log.wait("the Update button and what it saved",
             says_all("Update push button.", "Saved: the game folder is " + game), since)

    # Another folder opened, the saved one is no longer told at the button.
    since = session.key("shift+Tab", "Backtab")
    log.wait("the folder list", says("Folders."), since)
    since = session.key("Up")
    log.wait("the folder above", says("folder above the open one"), since)
    since = session.key("Return")
    log.wait("the folder above opened", says("Open folder: " + start + "."), since)
    at_update = session.key("Tab")
    log.wait("the Update button", says("Update push button."), at_update)
    after = session.key("Tab")
    stale = [text for text in lines_between(log, at_update, after) if "Saved" in text]
    if stale:
        fail("the Update button still tells %s after another folder was opened" % stale, log)

    # The path box, "Return to Quorvel": the main window and its maps.
    since = session.key("Tab")
    log.wait("the path box", says("Duke Nukem 3D Path"), since)
    since = session.key("Tab")
    log.wait("the way back", says("Return to Quorvel push button."), since)
    since = session.key("space")
    log.wait("the main window's maps", says_all("Quorvel frame.", "Maps."), since)
    since = session.key("Down")
    log.wait("the first map on the first arrow", says("e1l1.map"), since)

    # "Load Duke 3D Level" starts the game on that map.
    since = session.key("Tab")
    log.wait("the launch button", says("Load Duke 3D Level push button."), since)
    session.key("space")
    deadline = time.monotonic() + PATIENCE
    while not os.path.exists(launched):
        if time.monotonic() > deadline:
            fail("the game was not started", log)
        time.sleep(0.02)
    with open(launched) as told:
        pid, arguments = told.read().split(" ", 1)
    session.game = int(pid)  # ended with the rest: ended now, Quorvel would tell of it
    if arguments.strip() != "-map " + os.path.join(start, "dukemaps", "e1l1.map"):
        fail("the game was started with %r" % arguments)

    # F1: the about window, read as a dialog, with its text.
    with open(os.path.join(HERE, "..", "art", "notices.txt"), encoding="utf-8") as notices:
        notice = notices.readline().strip()
    since = session.key("F1")
    log.wait("the about window and its text",
             says_all("About Quorvel dialog", "Quorvel", "Version 1.0", notice), since)
    # Esc closes it; the keyboard is back in the main window.
    closing = session.key("Escape")
    log.wait("the main window again", says("Quorvel frame."), closing)
    # Each line once: the captions are said as the dialog's text, not again on their own.
    told = sum(text.count(notice) for text in lines_between(log, since, closing))
    if told != 1:
        fail("the about window's notice was said %d times" % told, log)


if __name__ == "__main__":
    main()
