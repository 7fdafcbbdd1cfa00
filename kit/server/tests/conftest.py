"""The harness of every server test: the real server.py in a temporary
folder, started as `python3 server.py PORT DATAFILE` on free loopback ports,
spoken to over real HTTP."""

import hashlib
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

import pytest

SERVER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'server.py')
INDEX = b'<!doctype html><title>\xd0\xa2\xd0\xb0\xd0\xb2\xd0\xbb\xd0\xbe\xd1\x80\xd0\xb0</title>'


def port_free(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.bind(('0.0.0.0', port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def free_port_pair():
    """A plain port whose secure partner (port + 363) is free too."""
    for _ in range(200):
        s = socket.socket()
        s.bind(('127.0.0.1', 0))
        port = s.getsockname()[1]
        s.close()
        if port + 363 < 65536 and port_free(port) and port_free(port + 363):
            return port
    raise RuntimeError('no free port pair')


def device_key(dev):
    """A stable secret for a test device id."""
    return hashlib.sha256(('key:' + dev).encode()).hexdigest()


def dev_headers(dev, key=None):
    """Headers of a page request from device `dev` (with its key unless key=False)."""
    h = {'X-Device': dev}
    if key is not False:
        h['X-Device-Key'] = key or device_key(dev)
    return h


class Reply:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers      # http.client.HTTPMessage (case-insensitive get)
        self.body = body

    def json(self):
        return json.loads(self.body.decode('utf-8'))

    def __repr__(self):
        return 'Reply(%d, %r)' % (self.status, self.body[:200])


class Hall:
    """One server process and its folder.

    h = Hall(folder); h.start()    (the `hall` fixture does this)
    h.url, h.port, h.sport, h.dir, h.data (path of the data file)
    h.get(path, headers=None, src='127.0.0.1') / h.post(path, obj|bytes, headers, src)
    h.set(col, id, val, dev=None, src=...) / h.setm(items, dev=None, src=...)
    h.conn(src) -> kept-alive http.client.HTTPConnection from that source address
    h.raw(bytes, src) -> the raw bytes the server answered before closing
    h.restart(), h.kill() (SIGKILL), h.stop(), h.output()
    src: '127.0.0.1' is the server computer's own browser; '127.0.0.2' (or any
    other 127.x address) is another device of the hall.
    """

    def __init__(self, folder, index=INDEX):
        self.dir = str(folder)
        os.makedirs(self.dir, exist_ok=True)
        shutil.copy(SERVER, os.path.join(self.dir, 'server.py'))
        if index is not None:
            with open(os.path.join(self.dir, 'index.html'), 'wb') as f:
                f.write(index)
        self.data = os.path.join(self.dir, 'turnir-data.json')
        self.proc = None
        self.port = None
        self.log = os.path.join(self.dir, 'console.txt')

    @property
    def sport(self):
        return self.port + 363

    @property
    def url(self):
        return 'http://127.0.0.1:%d' % self.port

    def start(self, args=None, wait=True):
        """Starts `python3 server.py PORT DATAFILE`, or the given arguments
        with '{port}' replaced by the free port chosen."""
        for _ in range(5):
            self.port = free_port_pair()
            argv = ([str(self.port), self.data] if args is None
                    else [a.replace('{port}', str(self.port)) for a in args])
            with open(self.log, 'ab') as out:
                self.proc = subprocess.Popen([sys.executable, 'server.py'] + argv, cwd=self.dir,
                                             stdout=out, stderr=subprocess.STDOUT,
                                             env=dict(os.environ, PYTHONUNBUFFERED='1'))
            if not wait:
                return self
            if self.wait_ready():
                return self
            self.stop()
        raise RuntimeError('server did not start:\n' + self.output())

    def wait_ready(self, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            if self.proc.poll() is not None:
                return False
            try:
                if self.get('/api/ping', timeout=2).status == 200:
                    return True
            except OSError:
                pass
            time.sleep(0.05)
        return False

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def kill(self):
        """SIGKILL: no chance to save anything."""
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        self.proc = None

    def restart(self):
        self.stop()
        return self.start()

    def output(self):
        try:
            with open(self.log, 'rb') as f:
                return f.read().decode('utf-8', 'replace')
        except OSError:
            return ''

    # -- requests -----------------------------------------------------------

    def conn(self, src='127.0.0.1', timeout=30):
        return http.client.HTTPConnection('127.0.0.1', self.port, timeout=timeout,
                                          source_address=(src, 0))

    def request(self, method, path, body=None, headers=None, src='127.0.0.1', timeout=30, conn=None):
        c = conn or self.conn(src, timeout)
        try:
            if isinstance(body, (dict, list)):
                body = json.dumps(body, ensure_ascii=False).encode('utf-8')
            hdrs = dict(headers or {})
            if body is not None:
                hdrs.setdefault('Content-Type', 'application/json')
            c.request(method, path, body=body, headers=hdrs)
            r = c.getresponse()
            return Reply(r.status, r.headers, r.read())
        finally:
            if conn is None:
                c.close()

    def get(self, path, headers=None, src='127.0.0.1', timeout=30, conn=None):
        return self.request('GET', path, None, headers, src, timeout, conn)

    def post(self, path, body=None, headers=None, src='127.0.0.1', timeout=30, conn=None):
        return self.request('POST', path, body, headers, src, timeout, conn)

    def set(self, col, doc_id, val, dev=None, src='127.0.0.1', headers=None):
        h = dict(dev_headers(dev) if dev else {}, **(headers or {}))
        return self.post('/api/set', {'col': col, 'id': doc_id, 'val': val}, h, src)

    def setm(self, items, dev=None, src='127.0.0.1', headers=None):
        h = dict(dev_headers(dev) if dev else {}, **(headers or {}))
        items = [i if isinstance(i, dict) else {'col': i[0], 'id': i[1], 'val': i[2]} for i in items]
        return self.post('/api/setm', {'items': items}, h, src)

    def full(self):
        """The whole store as a device sees it after since=-1."""
        r = self.get('/api/changes?since=-1')
        assert r.status == 200, r
        return r.json()

    def raw(self, data, src='127.0.0.1', timeout=10, half_close=True):
        """Sends raw bytes, optionally shuts the sending side, and returns
        everything the server wrote until it closed (or the timeout)."""
        s = socket.create_connection(('127.0.0.1', self.port), timeout=timeout,
                                     source_address=(src, 0))
        try:
            s.sendall(data)
            if half_close:
                s.shutdown(socket.SHUT_WR)
            out = b''
            try:
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    out += chunk
            except socket.timeout:
                pass
            return out
        finally:
            s.close()

    def read_data(self):
        with open(self.data, 'rb') as f:
            return f.read()


@pytest.fixture
def make_hall(tmp_path):
    """Factory: make_hall(name='h', start=True, index=INDEX) -> Hall; every
    hall it made is stopped at the end of the test.  Prepare files in
    hall.dir before hall.start() when start=False."""
    halls = []

    def make(name='h', start=True, index=INDEX):
        h = Hall(tmp_path / name, index)
        halls.append(h)
        if start:
            h.start()
        return h
    yield make
    for h in halls:
        h.stop()


@pytest.fixture
def hall(make_hall):
    """A started server in an empty temporary folder."""
    return make_hall()


def wait_for(pred, timeout=5.0, step=0.05):
    end = time.time() + timeout
    while time.time() < end:
        v = pred()
        if v:
            return v
        time.sleep(step)
    return pred()
