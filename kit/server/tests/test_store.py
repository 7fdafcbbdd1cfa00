"""Document writes, the change feed and the data file."""

import json
import os
import threading
import time

from conftest import wait_for

EMPTY = b'"athletes": {}, "cats": {}, "tatami": {}, "devices": {}, "grants": {}, "archive": {}}'


def changes(hall, since, boot=None, **kw):
    q = '/api/changes?since=%s' % since + ('&boot=%s' % boot if boot else '')
    r = hall.get(q, **kw)
    assert r.status == 200 and r.headers['Cache-Control'] == 'no-store', r
    return r.json()


def test_full_store_change_lists_and_the_waiting_poll(hall):
    first = changes(hall, -1)
    assert first['rev'] == 0 and isinstance(first['boot'], str) and first['boot']
    t = time.time()
    assert 'full' in changes(hall, '1' * 40) and time.time() - t < 2   # above revision 0: at once
    assert first['full'] == {c: {} for c in
                             ('meta', 'athletes', 'cats', 'tatami', 'devices', 'grants', 'archive')}
    assert list(first['full']) == ['meta', 'athletes', 'cats', 'tatami', 'devices', 'grants', 'archive']
    for i in range(1, 8):
        assert hall.set('athletes', 'a%d' % i, {'n': i, 'fio': 'Ёжиков'}).json()['rev'] == i
    r = changes(hall, 3, first['boot'])
    assert r['rev'] == 7
    assert r['ch'] == [{'col': 'athletes', 'id': 'a%d' % i, 'val': {'n': i, 'fio': 'Ёжиков'}}
                       for i in range(4, 8)]
    # since above the revision (an earlier run) or not a number: full store / 0
    for since in ('99', '-5', 'x', ''):
        assert 'full' in changes(hall, since), since

    # an up-to-date poll waits, and a write releases it at once with just that change
    got = {}

    def poll():
        t = time.time()
        got['r'] = changes(hall, 7, first['boot'], src='127.0.0.2')
        got['t'] = time.time() - t
    th = threading.Thread(target=poll)
    th.start()
    time.sleep(0.5)
    assert th.is_alive()
    hall.setm([('tatami', 't1', None), ('tatami', 't2', {'seq': 1})])
    th.join(5)
    # a batch reaches a waiting device whole, in one reply
    assert got['r'] == {'rev': 9, 'boot': first['boot'],
                        'ch': [{'col': 'tatami', 'id': 't1', 'val': None},
                               {'col': 'tatami', 'id': 't2', 'val': {'seq': 1}}]}
    assert 0.4 < got['t'] < 3


def test_idle_poll_returns_empty_list_after_twenty_seconds(hall):
    hall.set('cats', 'c1', {})
    t = time.time()
    r = changes(hall, 1)
    assert r['ch'] == [] and r['rev'] == 1
    assert 19 < time.time() - t < 23


def test_batch_partial_refusal_and_consecutive_revisions(hall):
    hall.set('meta', 'settings', {'adminId': 'dMAIN', 'name': 'Турнир'})
    hall.set('grants', 'dP', {'role': 'tatami-2', 'revoked': False})
    base = changes(hall, -1)['rev']
    r = hall.setm([('cats', 'c1', {'x': 1}), ('tatami', 't1', {'b': 1}), ('tatami', 't2', {'b': 2})],
                  dev='dP', src='127.0.0.2')
    assert r.status == 200
    assert r.json() == {'ok': True, 'rev': base + 2, 'denied': ['tatami/t1']}
    ch = changes(hall, base)['ch']
    assert ch == [{'col': 'cats', 'id': 'c1', 'val': {'x': 1}},
                  {'col': 'tatami', 'id': 't2', 'val': {'b': 2}}]
    # a single write that is refused
    r = hall.set('tatami', 't1', {'b': 3}, dev='dP', src='127.0.0.2')
    assert (r.status, r.json()) == (403, {'error': 'no access'})
    # item without "val" deletes; deleting a missing document still counts
    r = hall.post('/api/set', {'col': 'cats', 'id': 'c1'})
    assert r.json() == {'ok': True, 'rev': base + 3, 'denied': []}
    r = hall.post('/api/set', {'col': 'cats', 'id': 'nope', 'val': None, 'extra': 1})
    assert r.json()['rev'] == base + 4
    assert 'c1' not in changes(hall, -1)['full']['cats']


def test_log_window_of_5000(hall):
    items = [('tatami', 't1', {'i': i}) for i in range(2000)]
    for _ in range(3):
        assert hall.setm(items).status == 200
    assert changes(hall, 1000)['ch'][0]['val'] == {'i': 1000}   # oldest kept is 1001
    assert len(changes(hall, 1000)['ch']) == 5000
    assert 'full' in changes(hall, 999)
    assert 'full' in changes(hall, 500)


def test_restart_boot_and_full_store(hall):
    for i in range(3):
        hall.set('athletes', 'a%d' % i, {'i': i})
    old = changes(hall, -1)
    hall.restart()
    new = changes(hall, -1)
    assert new['boot'] != old['boot'] and new['rev'] == 0
    assert new['full']['athletes'] == old['full']['athletes']
    assert hall.set('cats', 'c', {}).json()['rev'] == 1     # revisions start again
    # a device that knew revision 250 of the earlier run
    assert 'full' in changes(hall, 250, old['boot'])
    # one at revision 1 of the earlier run: the revision alone would give a
    # wrong (empty) list; the other boot id gives the full store at once
    t = time.time()
    r = changes(hall, 1, old['boot'])
    assert 'full' in r and r['full']['cats'] == {'c': {}} and time.time() - t < 2
    # the current boot id with an up-to-date revision still waits
    hall.set('cats', 'd', {})
    r = changes(hall, 1, new['boot'])
    assert r['ch'] == [{'col': 'cats', 'id': 'd', 'val': {}}]


def test_data_file_form_and_atomic_replacement(hall):
    settings = {'name': 'Первенство «Юность»', 'n': 1.5, 'list': [1, None, True]}
    hall.set('meta', 'settings', settings)
    hall.set('athletes', 'b', {'fio': 'Б'})
    hall.set('athletes', 'a', {'fio': 'А'})
    hall.set('grants', 'dX', {'role': 'full'})
    hall.set('athletes', 'b', None)
    hall.set('athletes', 'b', {'fio': 'Б2'})
    expected = {'meta': {'settings': settings}, 'athletes': {'a': {'fio': 'А'}, 'b': {'fio': 'Б2'}},
                'cats': {}, 'tatami': {}, 'devices': {}, 'grants': {'dX': {'role': 'full'}},
                'archive': {}}
    want = json.dumps(expected, ensure_ascii=False).encode('utf-8')
    assert wait_for(lambda: os.path.exists(hall.data) and hall.read_data() == want, 4), hall.read_data()
    assert not want.endswith(b'\n') and not want.startswith(b'\xef\xbb\xbf')
    # full store reply carries the same bytes
    body = hall.get('/api/changes?since=-1').body
    assert want in body
    # the file is replaced whole: a reader never sees it half written
    ino = os.stat(hall.data).st_ino
    big = {'s': 'ж' * 200000}
    stop = time.time() + 2.5
    seen = set()
    i = 0
    while time.time() < stop:
        hall.set('cats', 'big', dict(big, i=i))
        i += 1
        with open(hall.data, 'rb') as f:
            json.loads(f.read().decode('utf-8'))
        seen.add(os.stat(hall.data).st_ino)
    assert len(seen | {ino}) > 1
    assert not [f for f in os.listdir(hall.dir) if f.endswith('.tmp')]


def test_saves_are_coalesced_to_once_a_second(hall):
    hall.set('cats', 'c', {'i': -1})
    assert wait_for(lambda: os.path.exists(hall.data), 3)
    m0 = os.stat(hall.data).st_mtime_ns
    inodes = set()
    stop = time.time() + 2.2
    i = 0
    while time.time() < stop:
        hall.set('cats', 'c', {'i': i})
        i += 1
        inodes.add(os.stat(hall.data).st_ino)
    assert i > 50 and len(inodes) <= 4
    assert wait_for(lambda: json.loads(hall.read_data())['cats']['c'] == {'i': i - 1}, 3)
    assert os.stat(hall.data).st_mtime_ns != m0


def test_loading_drops_extra_and_broken_members(make_hall):
    h = make_hall(start=False)
    with open(h.data, 'w', encoding='utf-8') as f:
        json.dump({'meta': {'settings': {'name': 'Старый'}}, 'cats': [1, 2], 'athletes': {'a': {'x': 1},
                   'bad/id': {'x': 2}, 'nd': 5}, 'extra': {'keep': False}, 'tatami': None}, f,
                  ensure_ascii=False)
    h.start()
    full = h.full()['full']
    assert full['meta'] == {'settings': {'name': 'Старый'}}
    assert full['cats'] == {} and full['tatami'] == {}
    assert full['athletes'] == {'a': {'x': 1}}
    h.set('cats', 'c', {})
    assert wait_for(lambda: b'extra' not in h.read_data(), 3)
    assert json.loads(h.read_data())['cats'] == {'c': {}}


def test_damaged_or_foreign_data_file_gives_empty_store(make_hall):
    for n, content in enumerate([b'{"meta": {', b'[1, 2]', b'\xff\xfe garbage', b'']):
        h = make_hall('h%d' % n, start=False)
        with open(h.data, 'wb') as f:
            f.write(content)
        h.start()
        assert h.full()['full']['meta'] == {}
        h.set('meta', 'settings', {'ok': 1})
        assert wait_for(lambda: os.path.exists(h.data)
                        and h.read_data() == b'{"meta": {"settings": {"ok": 1}}, ' + EMPTY, 3)
        # What could not be read stays beside it for recovery by hand; an empty file holds nothing.
        aside = [f for f in os.listdir(os.path.dirname(h.data)) if '.povrezhdyon-' in f]
        if content:
            assert len(aside) == 1 and aside[0].startswith(os.path.basename(h.data))
            with open(os.path.join(os.path.dirname(h.data), aside[0]), 'rb') as f:
                assert f.read() == content
            assert 'Файл данных повреждён и отложен как ' + aside[0] in h.output()
        else:
            assert aside == []
        h.stop()


def test_failed_save_is_reported_once_and_retried(make_hall):
    h = make_hall(start=False)
    os.mkdir(h.data)                      # the data file's name is taken by a folder
    h.start()
    h.set('athletes', 'a1', {'fio': 'Сохранится позже'})
    assert wait_for(lambda: 'Не удалось сохранить данные: ' in h.output(), 4)
    time.sleep(2.5)
    assert h.output().count('Не удалось сохранить данные:') == 1
    assert h.get('/api/ping').status == 200 and 'a1' in h.full()['full']['athletes']
    os.rmdir(h.data)                      # the disk is fine again: no new write is needed
    assert wait_for(lambda: os.path.isfile(h.data), 4)
    assert json.loads(h.read_data())['athletes'] == {'a1': {'fio': 'Сохранится позже'}}
