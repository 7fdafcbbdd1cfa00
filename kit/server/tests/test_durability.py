"""A server killed outright keeps every write it acknowledged before the last save."""

import json
import threading
import time


def test_sigkill_during_a_stream_of_writes(hall):
    for round_ in range(2):
        acked = {}          # athlete id -> [(time of the reply, counter)]
        stop = threading.Event()

        def writer():
            c = hall.conn()
            i = 0
            try:
                while not stop.is_set():
                    doc = 'a%d' % (i % 300)
                    r = hall.post('/api/setm', {'items': [
                        {'col': 'athletes', 'id': doc, 'val': {'n': i, 'r': round_, 'pad': 'ё' * 1000}}]},
                        conn=c)
                    if r.status == 200:
                        acked.setdefault(doc, []).append((time.time(), i))
                    i += 1
            except Exception:       # the kill cuts the last request
                pass
        th = threading.Thread(target=writer)
        th.start()
        time.sleep(3.2 + 0.37 * round_)
        killed = time.time()
        hall.kill()
        stop.set()
        th.join(10)
        with open(hall.data, 'rb') as f:
            stored = json.loads(f.read().decode('utf-8'))['athletes']
        checked = 0
        for doc, replies in acked.items():
            old = [n for t, n in replies if t < killed - 1.5]
            if old:
                checked += 1
                got = stored.get(doc, {})
                assert (got.get('r'), got.get('n', -1) >= max(old)) == (round_, True), (doc, got, max(old))
        assert checked > 20
        hall.start()
        assert hall.full()['full']['athletes'] == stored
