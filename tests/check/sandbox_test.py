#!/usr/bin/env python3
"""The check's sandbox: a program run through it writes nothing outside its
scratch folder and reaches no network; run without the sandbox, the same program
does both (so the probe itself works).

Usage: sandbox_test.py CHECK SOURCES
Exit status 77 (skipped) where bubblewrap cannot start on this machine.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading

CHECK, SOURCES = sys.argv[1:3]
PROBE = os.path.join(SOURCES, "sandbox_probe.py")
failures = 0


def check(name, condition, detail=""):
    global failures
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else f": {detail}"))
    failures += not condition


def probe(sandbox):
    """Runs the probe through the check; whether it wrote its file and connected."""
    with tempfile.TemporaryDirectory() as folder:
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        server.settimeout(0.1)
        connected = []
        over = threading.Event()

        def accept():
            while not over.is_set():
                try:
                    connected.append(server.accept()[0])
                except OSError:
                    pass

        listener = threading.Thread(target=accept)
        listener.start()
        dialogues = os.path.join(folder, "dialogues.json")
        with open(dialogues, "w") as f:
            json.dump([{"name": "the probe", "entries": []}], f)
        run = subprocess.run([CHECK, "--sandbox", sandbox, "--dialogues", dialogues, "--json", "--",
                              "/usr/bin/python3", PROBE, folder, str(server.getsockname()[1])],
                             capture_output=True, timeout=60)
        # Nothing connects once the run is over: stop waiting.
        over.set()
        listener.join()
        server.close()
        for connection in connected:
            connection.close()
        return run, os.path.exists(os.path.join(folder, "written")), bool(connected)


run, written, connected = probe("required")
if run.returncode == 2 and b"sandbox cannot start" in run.stderr:
    print(f"skip: {run.stderr.decode().strip()}")
    sys.exit(77)
check("sandboxed: the check ran the probe", run.returncode in (0, 1) and json.loads(run.stdout)["sandboxed"],
      run.stderr)
check("sandboxed: nothing written in a folder outside the scratch folder", not written)
check("sandboxed: no connection, not even to this machine", not connected)
run, written, connected = probe("off")
check("without the sandbox the same probe writes and connects", written and connected, run.stderr)
sys.exit(1 if failures else 0)
