#!/usr/bin/env python3
"""The engine's debugger through its executable: a small DAP client over a loopback socket.

Usage: dap_client_test.py VELMORA_EXECUTABLE
"""
import json
import os
import queue
import re
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

ENGINE = None
TIMEOUT = 30  # seconds any one answer or event may take


class Client:
    """One DAP session: requests by name, answers matched by sequence number, events queued."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.buffer = b""
        self.seq = 0
        self.events = []

    def _read_message(self):
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        header, _, rest = self.buffer.partition(b"\r\n\r\n")
        length = int(re.search(rb"Content-Length: *(\d+)", header, re.I).group(1))
        while len(rest) < length:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            rest += chunk
        self.buffer = rest[length:]
        return json.loads(rest[:length].decode("utf-8"))

    def request(self, command, **arguments):
        self.seq += 1
        body = json.dumps({"seq": self.seq, "type": "request", "command": command,
                           "arguments": arguments}).encode("utf-8")
        self.sock.sendall(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        while True:
            message = self._read_message()
            if message is None:
                raise AssertionError("the engine closed the connection during " + command)
            if message["type"] == "event":
                self.events.append(message)
            elif message.get("request_seq") == self.seq:
                return message

    def event(self, name):
        """The next event of that name (events seen before it are dropped)."""
        while True:
            while self.events:
                message = self.events.pop(0)
                if message["event"] == name:
                    return message
            message = self._read_message()
            if message is None:
                return None
            if message["type"] == "event":
                self.events.append(message)

    def close(self):
        self.sock.close()


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class Engine:
    """velmora GAME -dap 0, its stderr read on a thread; the port from its first line."""

    def __init__(self, game, work, extra=()):
        self.vars = os.path.join(work, "vars.txt")
        self.process = subprocess.Popen(
            [ENGINE, game, "-dap", "0", "-vars", self.vars, "-log", "2", "-savedir",
             os.path.join(work, "save")] + list(extra) + ["-headless"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.err = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        line = self.lines.get(timeout=TIMEOUT)
        match = re.match(r"velmora: the debugger listens on 127\.0\.0\.1:(\d+)$", line)
        if not match:
            raise AssertionError("no port in " + repr(line))
        self.port = int(match.group(1))

    def _read(self):
        for raw in self.process.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.err.append(line)
            self.lines.put(line)

    def finish(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise
        finally:
            self.reader.join(timeout=TIMEOUT)
            self.process.stderr.close()

    def variables(self):
        with open(self.vars, encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def top_frames(client):
    frames = client.request("stackTrace", threadId=1)["body"]["stackFrames"]
    return [(os.path.basename(f["source"]["path"]), f["line"], f["name"]) for f in frames]


def scope_variables(client, frame_id, scope_name):
    scopes = client.request("scopes", frameId=frame_id)["body"]["scopes"]
    for scope in scopes:
        if scope["name"] == scope_name:
            answer = client.request("variables", variablesReference=scope["variablesReference"])
            return scope["variablesReference"], {v["name"]: v["value"] for v in answer["body"]["variables"]}
    raise AssertionError("no scope %s among %s" % (scope_name, [s["name"] for s in scopes]))


class DebuggerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.game = os.path.join(self.tmp.name, "game")
        os.mkdir(self.game)
        write(self.game, "system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n")

    def tearDown(self):
        self.tmp.cleanup()

    def test_breakpoint_in_a_called_file_steps_reads_and_changes_variables(self):
        write(self.game, "main.iet",
              "[&linetag allow=0]\n"                # 1
              "[var name=f.x data=1]\n"             # 2
              "[call file=sub.iet label=start]\n"   # 3
              "[var name=f.done data=1]\n"          # 4 a breakpoint whose condition is false
              "[exit]\n")                           # 5
        sub = write(self.game, "sub.iet",
                    "*start\n"                      # 1
                    "[var name=f.y data=2]\n"       # 2 the breakpoint
                    "[greet who=world]\n"           # 3 a macro call
                    "[var name=f.z data=3]\n"       # 4
                    "[return]\n")                   # 5
        write(self.game, "macro.iet",
              "*greet\n"                            # 1
              "[var name=f.greeted data=$who]\n"    # 2
              "[return]\n")                         # 3
        engine = Engine(self.game, self.tmp.name)
        client = Client(engine.port)
        try:
            answer = client.request("initialize", adapterID="velmora", linesStartAt1=True)
            self.assertTrue(answer["success"])
            self.assertTrue(answer["body"]["supportsConditionalBreakpoints"])
            self.assertIsNotNone(client.event("initialized"))
            client.request("launch")
            placed = client.request("setBreakpoints", source={"path": sub}, breakpoints=[{"line": 2}])
            self.assertEqual([b["line"] for b in placed["body"]["breakpoints"]], [2])
            client.request("setBreakpoints", source={"path": os.path.join(self.game, "main.iet")},
                           breakpoints=[{"line": 4, "condition": "f.x == 5"}])
            client.request("configurationDone")

            stopped = client.event("stopped")
            self.assertEqual(stopped["body"]["reason"], "breakpoint")
            self.assertEqual(top_frames(client), [("sub.iet", 2, "*start"), ("main.iet", 3, "main.iet")])

            client.request("next")
            self.assertEqual(client.event("stopped")["body"]["reason"], "step")
            self.assertEqual(top_frames(client)[0], ("sub.iet", 3, "*start"))

            client.request("stepIn")
            client.event("stopped")
            self.assertEqual(top_frames(client),
                             [("macro.iet", 2, "*greet"), ("sub.iet", 3, "*start"), ("main.iet", 3, "main.iet")])
            _, parameters = scope_variables(client, 1, "Parameters")
            self.assertEqual(parameters, {"who": "world"})

            client.request("stepOut")
            client.event("stopped")
            self.assertEqual(top_frames(client)[0], ("sub.iet", 4, "*start"))

            reference, game = scope_variables(client, 1, "Game (f.)")
            self.assertEqual(game["f.x"], "1")
            self.assertEqual(game["f.greeted"], "world")
            changed = client.request("setVariable", variablesReference=reference, name="f.x", value="42")
            self.assertEqual(changed["body"]["value"], "42")
            evaluated = client.request("evaluate", expression="f.x + 1", frameId=1, context="repl")
            self.assertEqual(evaluated["body"]["result"], "43")

            self.assertTrue(client.request("continue", threadId=1)["success"])
            self.assertIsNotNone(client.event("terminated"))
        finally:
            client.close()
        self.assertEqual(engine.finish(), 0, engine.err)
        variables = engine.variables()
        self.assertEqual(variables["f.x"], "42")
        self.assertEqual(variables["f.done"], "1")
        self.assertEqual(variables["f.z"], "3")

    def test_a_script_error_stops_when_asked(self):
        write(self.game, "main.iet",
              "[&linetag allow=0]\n"
              "[jump label=nowhere]\n"
              "[var name=f.after data=1]\n"
              "[exit]\n")
        engine = Engine(self.game, self.tmp.name)
        client = Client(engine.port)
        try:
            client.request("initialize", adapterID="velmora")
            client.request("setExceptionBreakpoints", filters=["errors"])
            client.request("configurationDone")
            stopped = client.event("stopped")
            self.assertEqual(stopped["body"]["reason"], "exception")
            self.assertIn("nowhere", stopped["body"]["text"])
            self.assertEqual(top_frames(client)[0], ("main.iet", 3, "main.iet"))
            client.request("continue", threadId=1)
            client.event("terminated")
        finally:
            client.close()
        self.assertEqual(engine.finish(), 0, engine.err)

    def test_stdio_carries_the_same_protocol(self):
        write(self.game, "main.iet", "[&linetag allow=0]\n[var name=f.a data=1]\n[exit]\n")
        process = subprocess.Popen(
            [ENGINE, self.game, "-dap", "stdio", "-savedir", os.path.join(self.tmp.name, "save"), "-headless"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        requests = b""
        for seq, command in ((1, "initialize"), (2, "configurationDone")):
            body = json.dumps({"seq": seq, "type": "request", "command": command, "arguments": {}}).encode()
            requests += b"Content-Length: %d\r\n\r\n" % len(body) + body
        out, err = process.communicate(requests, timeout=TIMEOUT)
        self.assertEqual(process.returncode, 0, err)
        messages = [json.loads(m) for m in re.split(rb"Content-Length: *\d+\r\n\r\n", out) if m]
        self.assertEqual([(m["type"], m.get("command", m.get("event"))) for m in messages],
                         [("response", "initialize"), ("event", "initialized"), ("response", "configurationDone"),
                          ("event", "terminated"), ("event", "exited")])


if __name__ == "__main__":
    ENGINE = sys.argv.pop(1)
    unittest.main()
