"""binkd on loopback for the end-to-end tests: a free port, binkd as a server only in a process
group of its own (so that it and every child it forks end together), and its end."""

import os
import signal
import socket
import subprocess
import time

from crashmail_node import fail


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(config, folder, port, name):
    """binkd -s CONFIG run in FOLDER, once it listens on PORT; a test failure when it ends or
    does not listen within 20 seconds."""
    daemon = subprocess.Popen(["binkd", "-s", config], cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.time() + 20
    while time.time() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return daemon
        if daemon.poll() is not None:
            fail(f"binkd at {name} ended at start with {daemon.returncode}")
        time.sleep(0.05)
    os.killpg(daemon.pid, signal.SIGKILL)
    daemon.wait(timeout=10)
    fail(f"binkd at {name} did not listen on port {port}")


def stop(daemon):
    """Ends a server of serve() and its children: SIGTERM, after 10 seconds SIGKILL."""
    if daemon is None or daemon.poll() is not None:
        return
    os.killpg(daemon.pid, signal.SIGTERM)
    try:
        daemon.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(daemon.pid, signal.SIGKILL)
        daemon.wait(timeout=10)
