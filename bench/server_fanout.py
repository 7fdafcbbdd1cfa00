#!/usr/bin/env python3
"""Sync fan-out of the hall server: one device writes single documents while
N devices wait in long polls.  Prints p50/p99 from a write's send to each
poller's receipt, next to a kept-alive /api/ping round trip and to a plain
long-poll loop (no access rules, no saving) measured in the same run.

    python3 bench/server_fanout.py [--writes 100] [--n 10,50,200] [--rounds 4]
"""

import argparse
import asyncio
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import http.client
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

from hall import free_port, start_hall, wait_up

KEY = 'k' * 32


# -- the plain baseline: a bare long-poll loop, nothing else ---------------

class Plain(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    disable_nagle_algorithm = True
    cond = threading.Condition()
    rev = 0
    log = []

    def log_message(self, *a):
        pass

    def reply(self, obj):
        body = json.dumps(obj).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        u = urlsplit(self.path)
        if u.path == '/api/ping':
            return self.reply({'ok': True})
        since = int(parse_qs(u.query).get('since', ['0'])[0])
        end = time.monotonic() + 20
        with Plain.cond:
            while Plain.rev == since and time.monotonic() < end:
                Plain.cond.wait(max(end - time.monotonic(), 0.1))
            rev = Plain.rev
            ch = Plain.log[since:] if since >= 0 else []
        self.reply({'rev': rev, 'boot': 'plain', 'ch': ch})

    def do_POST(self):
        item = json.loads(self.rfile.read(int(self.headers['Content-Length'])))
        with Plain.cond:
            Plain.rev += 1
            Plain.log.append(item)
            Plain.cond.notify_all()
            rev = Plain.rev
        self.reply({'ok': True, 'rev': rev, 'denied': []})


def run_plain(port):
    ThreadingHTTPServer.request_queue_size = 128     # the same accept queue as the hall server
    srv = ThreadingHTTPServer(('0.0.0.0', port), Plain)
    srv.daemon_threads = True
    srv.serve_forever()


def start_plain():
    port = free_port()
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), '--plain', str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_up(port, proc)
    return port, proc


# -- measuring --------------------------------------------------------------

def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


def median(values):
    return statistics.median(values)


def ping_p50(port, count=400):
    c = http.client.HTTPConnection('127.0.0.1', port)
    times = []
    for _ in range(count):
        t = time.perf_counter()
        c.request('GET', '/api/ping')
        c.getresponse().read()
        times.append(time.perf_counter() - t)
    c.close()
    return pct(times[50:], 50)


async def read_reply(reader):
    head = await reader.readuntil(b'\r\n\r\n')
    n = 0
    for line in head.split(b'\r\n'):
        if line.lower().startswith(b'content-length:'):
            n = int(line.split(b':')[1])
    return await reader.readexactly(n)


async def fanout(port, n, writes, src_writer):
    # where the store stands now
    r, w = await asyncio.open_connection('127.0.0.1', port)
    w.write(b'GET /api/changes?since=-1 HTTP/1.1\r\nHost: x\r\n\r\n')
    first = json.loads(await read_reply(r))
    w.close()
    rev0, boot = first['rev'], first['boot']
    got = [dict() for _ in range(n)]       # poller -> {rev: receipt time}
    sent = {}
    done = asyncio.Event()

    async def poller(i):
        reader, writer = await asyncio.open_connection('127.0.0.1', port, local_addr=('127.0.0.3', 0))
        since = rev0
        dev = 'dPOLL%d' % i
        while not done.is_set():
            writer.write(('GET /api/changes?since=%d&boot=%s HTTP/1.1\r\nHost: x\r\nX-Device: %s\r\n'
                          'X-Device-Key: %s\r\n\r\n' % (since, boot, dev, KEY)).encode())
            body = await read_reply(reader)
            t = time.perf_counter()
            rep = json.loads(body)
            if 'ch' in rep:
                for k in range(len(rep['ch'])):
                    got[i][since + 1 + k] = t
            since = rep['rev']
        writer.close()

    tasks = [asyncio.ensure_future(poller(i)) for i in range(n)]
    await asyncio.sleep(0.5 + n * 0.005)
    reader, writer = await asyncio.open_connection('127.0.0.1', port, local_addr=(src_writer, 0))
    for j in range(writes):
        body = json.dumps({'col': 'tatami', 'id': 't1', 'val': {'seq': j, 'matchId': 'm1',
                           'a': {'name': 'Иванов Иван', 'score': [j, 0, 0]}}}).encode()
        t = time.perf_counter()
        writer.write(b'POST /api/set HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n'
                     b'X-Device: dWRITER\r\nX-Device-Key: ' + KEY.encode() +
                     b'\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
        rep = json.loads(await read_reply(reader))
        sent[rep['rev']] = t
        end = time.perf_counter() + 5
        while time.perf_counter() < end and not all(rep['rev'] in g for g in got):
            await asyncio.sleep(0.001)
        await asyncio.sleep(0.01)
    done.set()
    for tk in tasks:
        tk.cancel()
    await asyncio.gather(*tasks, return_exceptions=True)
    writer.close()
    lat = [g[r] - t for g in got for r, t in sent.items() if r in g]
    complete = all(all(r in g for r in sent) for g in got)
    return pct(lat, 50), pct(lat, 99), complete


def prepare_rules(port):
    """Access on: a main computer is set and the writer holds a mat panel's grant."""
    c = http.client.HTTPConnection('127.0.0.1', port)
    items = [{'col': 'meta', 'id': 'settings', 'val': {'adminId': 'dMAIN', 'name': 'Кубок', 'adminPin': 'x1'}},
             {'col': 'grants', 'id': 'dWRITER', 'val': {'role': 'tatami-1', 'revoked': False}}]
    c.request('POST', '/api/setm', json.dumps({'items': items}), {'Content-Type': 'application/json'})
    assert json.loads(c.getresponse().read())['denied'] == []
    c.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--plain', type=int)
    ap.add_argument('--writes', type=int, default=100)
    ap.add_argument('--n', default='10,50,200')
    ap.add_argument('--rounds', type=int, default=4)
    a = ap.parse_args()
    if a.plain:
        return run_plain(a.plain)
    ns = [int(x) for x in a.n.split(',')]
    folder = tempfile.mkdtemp(prefix='tvl-bench-')
    port, proc = start_hall(folder)
    pport, pproc = start_plain()
    try:
        prepare_rules(port)
        print('server fan-out (loopback, %d writes per run; ms)' % a.writes)
        print('  ping p50 (kept-alive):   hall %.3f   plain %.3f' % (ping_p50(port) * 1e3, ping_p50(pport) * 1e3))
        loop = asyncio.get_event_loop()
        for n in ns:
            if n != 50:
                p50, p99, ok = loop.run_until_complete(fanout(port, n, a.writes, '127.0.0.2'))
                print('  N=%-3d hall  p50 %7.2f  p99 %7.2f  every poller got every change: %s' % (
                    n, p50 * 1e3, p99 * 1e3, 'yes' if ok else 'NO'), flush=True)
                continue
            # The comparison with the plain loop alternates the two servers a few
            # times (hall first, then plain first, so neither always runs on
            # the warmer machine) and takes the median, since the machine is
            # shared and noisy.  One unmeasured run of each warms both up.
            for p in (port, pport):
                loop.run_until_complete(fanout(p, n, 10, '127.0.0.2'))
            runs = {'hall': [], 'plain': []}
            for r in range(a.rounds):
                order = (('hall', port), ('plain', pport))
                for name, p in (order if r % 2 == 0 else order[::-1]):
                    runs[name].append(loop.run_until_complete(fanout(p, n, a.writes, '127.0.0.2')))
            med = {}
            for name, rs in runs.items():
                med[name] = (median([r[0] for r in rs]), median([r[1] for r in rs]), all(r[2] for r in rs))
                print('  N=%-3d %-5s p50 %7.2f  p99 %7.2f  (median of %d runs; p99s %s)  every poller got every change: %s' % (
                    n, name, med[name][0] * 1e3, med[name][1] * 1e3, a.rounds,
                    ' '.join('%.1f' % (r[1] * 1e3) for r in rs), 'yes' if med[name][2] else 'NO'), flush=True)
            print('  N=50  p99 ratio hall/plain: %.2f (goal: within the plain loop)' % (med['hall'][1] / med['plain'][1]))
    finally:
        for p in (proc, pproc):
            p.terminate()
            p.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
