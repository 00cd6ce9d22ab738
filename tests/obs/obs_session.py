"""OBS Studio under Xvfb with a portable configuration of its own, driven
over obs-websocket from 127.0.0.1 only.

OBS 29's websocket server has no setting for the address it listens on
(it takes every interface), so the session starts it with a password made
from random bytes each time, on a free port, and this client connects to
the loopback address alone. Every process started here is in one process
group of its own, ended when the session closes: OBS quit as a user quits
it, then whatever is left of the group killed."""

import base64
import hashlib
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import websocket  # python3-websocket

LOOPBACK = "127.0.0.1"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def auth_answer(password, salt, challenge):
    secret = base64.b64encode(hashlib.sha256((password + salt).encode()).digest()).decode()
    return base64.b64encode(hashlib.sha256((secret + challenge).encode()).digest()).decode()


class ObsError(Exception):
    pass


class ObsSession:
    """`plugin_so` and `plugin_data`: our OBS module and its data folder,
    linked into the portable configuration's plugin folder. `env`: more of
    the environment (FFGL_PLUGIN_PATH)."""

    def __init__(self, plugin_so, plugin_data, width=1280, height=720, fps=30, env=None, keep=None):
        self.home = tempfile.mkdtemp(prefix="obs-portable-")
        self.keep = keep
        self.width, self.height, self.fps = width, height, fps
        self.password = secrets.token_urlsafe(24)
        self.port = free_port()
        self.config = os.path.join(self.home, ".config", "obs-studio")
        self.recordings = os.path.join(self.home, "recordings")
        os.makedirs(self.recordings)
        self._write_config()
        bin_dir = os.path.join(self.config, "plugins", "vando-lumivex-obs", "bin", "64bit")
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(plugin_so), os.path.join(bin_dir, "vando-lumivex-obs.so"))
        os.symlink(os.path.abspath(plugin_data), os.path.join(self.config, "plugins", "vando-lumivex-obs", "data"))
        self.env = dict(os.environ)
        self.env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                         "LANG": "C.UTF-8"})
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(env or {})
        self.process = None
        self.ws = None
        self.next_id = 0

    def _write_config(self):
        profile = os.path.join(self.config, "basic", "profiles", "Portable")
        os.makedirs(profile)
        os.makedirs(os.path.join(self.config, "basic", "scenes"))
        with open(os.path.join(self.config, "global.ini"), "w") as f:
            f.write("[General]\nFirstRun=true\nLastVersion=486539266\n\n"
                    "[Basic]\nProfile=Portable\nProfileDir=Portable\n"
                    "SceneCollection=Portable\nSceneCollectionFile=Portable\n\n"
                    "[BasicWindow]\nSysTrayWhenStarted=false\nWarnBeforeStartingStream=false\n"
                    "WarnBeforeStoppingRecord=false\nWarnBeforeStoppingStream=false\n\n"
                    "[OBSWebSocket]\nServerEnabled=true\nServerPort=%d\nAuthRequired=true\n"
                    "ServerPassword=%s\nAlertsEnabled=false\nFirstLoad=false\n" % (self.port, self.password))
        with open(os.path.join(profile, "basic.ini"), "w") as f:
            f.write("[General]\nName=Portable\n\n"
                    "[Video]\nBaseCX=%d\nBaseCY=%d\nOutputCX=%d\nOutputCY=%d\nFPSType=1\nFPSInt=%d\n\n"
                    "[Output]\nMode=Simple\n\n"
                    "[SimpleOutput]\nFilePath=%s\nRecFormat=mkv\nRecQuality=Stream\nRecEncoder=x264\n"
                    "VBitrate=2500\nPreset=ultrafast\n\n"
                    "[Audio]\nSampleRate=48000\nChannelSetup=Mono\n"
                    % (self.width, self.height, self.width, self.height, self.fps, self.recordings))

    # --- the process -------------------------------------------------------
    def start(self, timeout=30.0):
        log = open(os.path.join(self.home, "obs-stdout.txt"), "w")
        self.process = subprocess.Popen(
            ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % (max(self.width, 1280) + 64, max(self.height, 720) + 200),
             "obs", "--multi", "--disable-missing-files-check", "--disable-updater"],
            env=self.env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True, cwd=self.home)
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise ObsError("OBS ended at start (%d):\n%s" % (self.process.returncode, self.log_text()[-3000:]))
            try:
                self._connect()
                return self
            except (OSError, websocket.WebSocketException):
                if time.monotonic() > deadline:
                    raise ObsError("OBS's websocket did not answer within %.0f s" % timeout)
                time.sleep(0.3)

    def _connect(self):
        ws = websocket.create_connection("ws://%s:%d" % (LOOPBACK, self.port), timeout=20,
                                         subprotocols=["obswebsocket.json"])
        hello = json.loads(ws.recv())
        identify = {"rpcVersion": 1, "eventSubscriptions": 0}
        challenge = hello["d"].get("authentication")
        if challenge:
            identify["authentication"] = auth_answer(self.password, challenge["salt"], challenge["challenge"])
        ws.send(json.dumps({"op": 1, "d": identify}))
        answer = json.loads(ws.recv())
        if answer.get("op") != 2:
            ws.close()
            raise ObsError("OBS refused the connection: %r" % answer)
        self.ws = ws

    def close_and_report(self):
        """Ends OBS (cleanly when it can) and keeps its log; its exit status."""
        code = self._end()
        self.last_log = self.log_text()
        return code

    def remove(self):
        if self.keep:
            shutil.rmtree(self.keep, ignore_errors=True)
            shutil.copytree(self.home, self.keep, symlinks=True, ignore_dangling_symlinks=True)
        shutil.rmtree(self.home, ignore_errors=True)

    def close(self):
        self._end()
        self.remove()

    def _end(self):
        code = None
        if self.ws:
            try:
                self.ws.close()
            except Exception:
                pass
            self.ws = None
        if self.process and self.process.poll() is None:
            code = self._quit_obs()
        if self.process:
            # Whatever is left of the group (Xvfb, a hung OBS).
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
            self.process = None
        return code

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def _obs_pid(self):
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.getpgid(int(entry)) != self.process.pid:
                    continue
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().strip() == "obs":
                        return int(entry)
            except (OSError, ProcessLookupError):
                continue
        return None

    def _quit_obs(self, timeout=20.0):
        """OBS as a user quits it (Ctrl+Q to its windows: sources and
        filters destroyed, graphics shut down); signals end it at once, so
        they are only the fallback. Its exit status, None when it hung."""
        pid = self._obs_pid()
        if pid is None:
            return None
        with open("/proc/%d/environ" % pid) as f:
            theirs = dict(v.split("=", 1) for v in f.read().split("\0") if "=" in v)
        xenv = dict(os.environ, DISPLAY=theirs.get("DISPLAY", ""), XAUTHORITY=theirs.get("XAUTHORITY", ""))
        windows = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "OBS"], env=xenv,
                                 capture_output=True, text=True).stdout.split()
        for window in windows:
            subprocess.run(["xdotool", "key", "--window", window, "ctrl+q"], env=xenv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        else:
            return None
        # xvfb-run hands on OBS's exit status once it has ended Xvfb.
        try:
            return self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            return None

    # --- requests ----------------------------------------------------------
    def request(self, kind, data=None, ok=True):
        self.next_id += 1
        rid = str(self.next_id)
        message = {"op": 6, "d": {"requestType": kind, "requestId": rid}}
        if data is not None:
            message["d"]["requestData"] = data
        self.ws.send(json.dumps(message))
        while True:
            answer = json.loads(self.ws.recv())
            if answer.get("op") == 7 and answer["d"].get("requestId") == rid:
                break
        status = answer["d"]["requestStatus"]
        if ok and not status.get("result"):
            raise ObsError("%s failed: %s" % (kind, status))
        return answer["d"].get("responseData", {}) if status.get("result") else status

    def screenshot(self, source, path):
        data = self.request("GetSourceScreenshot", {"sourceName": source, "imageFormat": "png"})["imageData"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data.split(",", 1)[1]))
        return path

    # --- the log -----------------------------------------------------------
    def log_text(self):
        logs = os.path.join(self.config, "logs")
        text = ""
        if os.path.isdir(logs):
            for name in sorted(os.listdir(logs)):
                with open(os.path.join(logs, name), errors="replace") as f:
                    text += f.read()
        out = os.path.join(self.home, "obs-stdout.txt")
        if not text and os.path.exists(out):
            with open(out, errors="replace") as f:
                text = f.read()
        return text
