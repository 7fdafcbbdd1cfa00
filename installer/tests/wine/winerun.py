"""Runs the real installer under wine: a fresh prefix under build/, our stand-in
powershell.exe over wine's stub, an Xvfb display for the message boxes, and answer.exe
clicking them. Every wine command runs without the root's override of file permissions,
as an ordinary Windows user would, so a read-only file really refuses writes."""
import os
import shutil
import subprocess
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
TEST = ROOT / "build/installer/test"
EXE = TEST / "Ustanovka-Tavlora.exe"
PREFIX = ROOT / "build/installer/wine-prefix"
RUNS = ROOT / "build/installer/wine-runs"
C = PREFIX / "drive_c"
HOME = C / "users/root"
WIN_HOME = "C:\\users\\root"
ASUSER = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner", "--"]
CAPTION = "Установка — Тавлора"
STEP_TIMEOUT = 150  # seconds for one wine command; a hang fails the test instead of CI


def winpath(p):
    return "Z:" + str(p).replace("/", "\\")


def host(win):
    """Host path of a C:\\ path inside the prefix."""
    assert win[:3].upper() == "C:\\", win
    return C / win[3:].replace("\\", "/")


class Wine:
    def __init__(self):
        self.env = dict(os.environ, WINEPREFIX=str(PREFIX), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        self.display = None
        self.xvfb = None

    def start(self):
        missing = [p for p in [EXE, TEST / "powershell.exe", TEST / "answer.exe"] if not p.exists()]
        if missing:
            raise RuntimeError(f"build first (make installer-test-build): {missing}")
        shutil.rmtree(PREFIX, ignore_errors=True)
        shutil.rmtree(RUNS, ignore_errors=True)
        RUNS.mkdir(parents=True)
        self.wine(["wineboot", "-i"], timeout=300)
        self.end_session()
        stub = C / "windows/system32/WindowsPowerShell/v1.0/powershell.exe"
        assert stub.exists(), "wine's powershell stub moved"
        shutil.copyfile(TEST / "powershell.exe", stub)
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=[w],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def end_session(self):
        # The first program of a wine session fixes the desktop's display for all that
        # follow; a run without a display gets a session of its own.
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def stop(self):
        self.end_session()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=30)

    def wine(self, args, timeout=STEP_TIMEOUT, display=False, extra=None, **kw):
        env = dict(self.env, **(extra or {}))
        if display:
            env["DISPLAY"] = self.display
        cmd = ASUSER + (args if args[0] in ("wineboot",) else ["wine"] + args)
        return subprocess.run(cmd, env=env, timeout=timeout, capture_output=True, **kw)

    def press(self, keys):
        """Waits for each new message box in turn and presses its key with xdotool."""
        env = dict(os.environ, DISPLAY=self.display)
        seen = set()
        for key in keys:
            end = time.time() + 60
            box = None
            while box is None and time.time() < end:
                r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", CAPTION], env=env,
                                   capture_output=True, text=True, timeout=30)
                fresh = [w for w in r.stdout.split() if w not in seen]
                if fresh:
                    box = fresh[0]
                else:
                    time.sleep(0.3)
            if box is None:
                return
            seen.add(box)
            time.sleep(0.7)  # the box takes the focus once it is drawn
            subprocess.run(["xdotool", "key", key], env=env, timeout=30)

    def install(self, name, answers, extra=None, ps_replies=None, display=True, cwd=None):
        """One run of the installer. Returns (status, console text, boxes, record dir);
        each box is (caption, text, buttons)."""
        rec = RUNS / name
        rec.mkdir(parents=True)
        for n, (code, out) in (ps_replies or {}).items():
            (rec / f"ps-{n}.reply").write_bytes(f"{code}\n{out}".encode())
        env = dict(self.env, TVL_PS_RECORD=winpath(rec), TVL_PY_RECORD=winpath(rec), **(extra or {}))
        if display:
            env["DISPLAY"] = self.display
        if not display:
            self.end_session()
        # "key:K" answers press K on the real (virtual) keyboard; the answerer then only reads
        # the box. Other answers are clicks the answerer makes.
        keys = [a[4:] for a in answers if a.startswith("key:")]
        assert not keys or len(keys) == len(answers), "one kind of answer per run"
        answerer = None
        if answers:
            answerer = subprocess.Popen(ASUSER + ["wine", str(TEST / "answer.exe"), winpath(rec / "boxes.log")]
                                        + (["watch"] * len(keys) if keys else answers), env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        typist = None
        if keys:
            typist = threading.Thread(target=self.press, args=(keys,), daemon=True)
            typist.start()
        # The console goes to a file: a child the installer leaves running (the hall
        # server's window) inherits it, and a pipe would never reach its end.
        try:
            with open(rec / "console.txt", "wb") as out:
                run = subprocess.run(ASUSER + ["wine", str(EXE)], env=env, timeout=STEP_TIMEOUT,
                                     stdout=out, stderr=subprocess.DEVNULL, cwd=cwd)
        finally:
            if typist:
                typist.join(timeout=30)
            if answerer:
                try:
                    answerer.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    answerer.kill()
        if not display:
            self.end_session()
        boxes = []
        log = rec / "boxes.log"
        if log.exists():
            for entry in log.read_bytes().decode().split("\x1e")[:-1]:
                caption, text, buttons, _ = entry.split("\x1f")
                boxes.append((caption, text, buttons))
        return run.returncode, (rec / "console.txt").read_bytes().decode(), boxes, rec


def wait_for(path, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if path.exists() and path.stat().st_size:
            return True
        time.sleep(0.5)
    return False
