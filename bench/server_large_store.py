#!/usr/bin/env python3
"""Write latency of the hall server with a large store (~20 MB: 2,000
athletes, 300 categories, 40 history entries) while full-store polls and the
saver run, as a ratio to the same with a ~100 KB store, in the same run.

    python3 bench/server_large_store.py [--seconds 6] [--pollers 2] [--rounds 4]
"""

import argparse
import http.client
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from hall import start_hall



PAUSE = 0.2
NAMES = ['Иванов', 'Петров', 'Сидоров', 'Кузнецов', 'Смирнов', 'Попов', 'Васильев', 'Соколов']


def athlete(i, rnd):
    return {'id': 'a%d' % i, 'fio': '%s %s' % (rnd.choice(NAMES), rnd.choice(NAMES)), 'g': rnd.choice('mf'),
            'by': 2012 + i % 6, 'w': round(rnd.uniform(25, 90), 1), 'club': 'СШОР №%d г. Тавлора' % (i % 40),
            'coach': 'Тренеров Т. Т.', 'rank': '1 юн.', 'cat': 'c%d' % (i % 300), 'note': 'ё' * 200}


def category(i, rnd, athletes_per=8, matches=60):
    return {'id': 'c%d' % i, 'age': 'u14', 'g': 'm', 'w': '-%d' % (30 + i % 50),
            'draw': ['a%d' % (i * athletes_per + k) for k in range(athletes_per)],
            'matches': [{'id': 'm%d' % k, 'a': 'a%d' % rnd.randrange(2000), 'b': 'a%d' % rnd.randrange(2000),
                         'win': rnd.choice('ab'), 'score': [rnd.randrange(10), rnd.randrange(10), 0],
                         'log': [{'t': rnd.randrange(180000), 'e': 'ippon', 's': 'a'} for _ in range(4)],
                         'mat': 1 + k % 4} for k in range(matches)],
            'awarded': False}


def history(i, rnd, n_ath=200, n_cat=40):
    return {'id': 'h%d' % i, 'name': 'Турнир %d' % i, 'date': '2026-05-%02d' % (1 + i % 28), 'sport': 'games',
            'n': n_ath, 'cats': n_cat, 'bouts': n_cat * 30, 'savedAt': 1760000000000 + i,
            'data': {'settings': {'name': 'Турнир %d' % i, 'sport': 'games'},
                     'athletes': {'a%d' % k: athlete(k, rnd) for k in range(n_ath)},
                     'cats': {'c%d' % k: category(k, rnd, matches=25) for k in range(n_cat)}}}


def post(c, path, obj):
    body = json.dumps(obj, ensure_ascii=False).encode()
    c.request('POST', path, body, {'Content-Type': 'application/json'})
    r = c.getresponse()
    data = r.read()
    assert r.status == 200, (r.status, data[:200])
    return json.loads(data)


def fill(port, large):
    rnd = random.Random(7)
    if large:
        docs = [('athletes', 'a%d' % i, athlete(i, rnd)) for i in range(2000)]
        docs += [('cats', 'c%d' % i, category(i, rnd)) for i in range(300)]
        docs += [('archive', 'h%d' % i, history(i, rnd)) for i in range(40)]
    else:
        docs = [('athletes', 'a%d' % i, athlete(i, rnd)) for i in range(100)]
        docs += [('cats', 'c%d' % i, category(i, rnd, matches=10)) for i in range(6)]
        docs += [('archive', 'h0', history(0, rnd, 10, 2))]
    docs.append(('meta', 'settings', {'name': 'Кубок', 'adminId': 'dMAIN', 'sport': 'games'}))
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=120)
    batch, size = [], 0
    for col, i, v in docs:
        n = len(json.dumps(v, ensure_ascii=False).encode())
        if batch and (size + n > 8 * 1024 * 1024 or len(batch) == 2000):
            post(c, '/api/setm', {'items': batch})
            batch, size = [], 0
        batch.append({'col': col, 'id': i, 'val': v})
        size += n
    post(c, '/api/setm', {'items': batch})
    c.request('GET', '/api/changes?since=-1')
    total = len(c.getresponse().read())
    c.close()
    return total


def full_poller(port):
    """Runs in a process of its own, so the writer's timing does not wait for
    the pollers' interpreter.  Asks for the full store every PAUSE seconds."""
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=120)
    n = 0
    while True:
        c.request('GET', '/api/changes?since=-1')
        r = c.getresponse()
        while r.read(1 << 20):
            pass
        n += 1
        print(n, flush=True)
        time.sleep(PAUSE)      # devices catching up now and then, not a flood that only measures the CPU


def measure(port, seconds, pollers):
    procs = [subprocess.Popen([sys.executable, os.path.abspath(__file__), '--poll', str(port)],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) for _ in range(pollers)]
    time.sleep(1.0)
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=60)
    lat = []
    end = time.time() + seconds
    j = 0
    while time.time() < end:
        body = json.dumps({'col': 'tatami', 'id': 't1', 'val': {'seq': j, 'a': {'score': [j, 0, 0]}}}).encode()
        t = time.perf_counter()
        c.request('POST', '/api/set', body, {'Content-Type': 'application/json'})
        c.getresponse().read()
        lat.append(time.perf_counter() - t)
        j += 1
        time.sleep(0.01)
    fulls = 0
    for p in procs:
        p.kill()
        out = p.communicate()[0].split()
        fulls += int(out[-1]) if out else 0
    c.close()
    lat.sort()
    return lat[len(lat) // 2], lat[min(len(lat) - 1, int(len(lat) * 0.99))], len(lat), fulls


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--seconds', type=float, default=6)
    ap.add_argument('--pollers', type=int, default=2)
    ap.add_argument('--rounds', type=int, default=4)
    ap.add_argument('--poll', type=int)
    a = ap.parse_args()
    if a.poll:
        return full_poller(a.poll)
    halls, sizes, runs = {}, {}, {False: [], True: []}
    try:
        for large in (False, True):
            folder = tempfile.mkdtemp(prefix='tvl-bench-')
            port, proc = start_hall(folder)
            halls[large] = (folder, port, proc)
            sizes[large] = fill(port, large)
        # Both stores are measured in turn (small first, then large first), so
        # neither always meets the busier moment of a shared, noisy machine;
        # the figure is the median of the rounds.
        for r in range(a.rounds):
            for large in ((False, True) if r % 2 == 0 else (True, False)):
                runs[large].append(measure(halls[large][1], a.seconds, a.pollers))
    finally:
        for folder, port, proc in halls.values():
            proc.terminate()
            proc.wait()
            shutil.rmtree(folder, ignore_errors=True)
    print('server write latency while %d devices ask for the full store every %.1f s and the saver runs (ms)'
          % (a.pollers, PAUSE))
    p99 = {}
    for large in (False, True):
        rs = runs[large]
        p99[large] = statistics.median(r[1] for r in rs)
        print('  store %8.1f KB: write p50 %7.2f  p99 %7.2f  (median of %d runs of %d s; p99s %s; '
              '%d writes, %d full-store replies)' % (
                  sizes[large] / 1024.0, statistics.median(r[0] for r in rs) * 1e3, p99[large] * 1e3,
                  a.rounds, a.seconds, ' '.join('%.1f' % (r[1] * 1e3) for r in rs),
                  sum(r[2] for r in rs), sum(r[3] for r in rs)))
    print('  p99 ratio large/small: %.2f (goal <= 2)' % (p99[True] / p99[False]))


if __name__ == '__main__':
    main()
