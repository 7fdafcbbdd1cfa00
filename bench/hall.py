"""Starts a real hall server for a benchmark: a copy of server.py in a
temporary folder, on a free port whose secure companion (port + 363) is free too."""
import http.client
import os
import shutil
import socket
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, 'kit', 'server', 'server.py')


def free_port():
    for _ in range(100):
        s = socket.socket()
        s.bind(('127.0.0.1', 0))
        p = s.getsockname()[1]
        s.close()
        t = socket.socket()
        try:
            t.bind(('0.0.0.0', p + 363))
            return p
        except OSError:
            pass
        finally:
            t.close()
    raise RuntimeError('no port')


def wait_up(port, proc):
    for _ in range(400):
        if proc.poll() is not None:
            raise RuntimeError('server ended')
        try:
            c = http.client.HTTPConnection('127.0.0.1', port, timeout=2)
            c.request('GET', '/api/ping')
            if c.getresponse().status == 200:
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError('server did not start')


def start_hall(folder):
    shutil.copy(SERVER, folder)
    with open(os.path.join(folder, 'index.html'), 'w') as f:
        f.write('<!doctype html>')
    port = free_port()
    proc = subprocess.Popen([sys.executable, 'server.py', str(port), os.path.join(folder, 'd.json')],
                            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_up(port, proc)
    return port, proc
