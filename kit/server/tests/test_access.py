"""Write access by role, the device secret and the main-computer PIN."""

import json
import os
import threading
import time

import pytest

from conftest import dev_headers, device_key, wait_for

FAR = '127.0.0.2'     # another device of the hall (only 127.0.0.1 is the server's own browser)
S0 = {'adminId': 'dMAIN', 'name': 'Кубок', 'matCrew': {'1': ['Иванов']}, 'tatami': 2,
      'diploma': {'t': 1}, 'flag': True}
C1 = {'awarded': False, 'm': 1}
GRANTS = {
    'dFULL': {'role': 'full', 'revoked': False},
    'dT2': {'role': 'tatami-2'},
    'dVES': {'role': 'vesy', 'extra': ['tatami-1', 5]},
    'dGS': {'role': 'glavsud'},
    'dNG': {'role': 'nagrada'},
    'dTAB': {'role': 'tablo-1'},
    'dINFO': {'role': 'info'},
    'dUCH': {'role': 'uchtablo'},
    'dREV': {'role': 'full', 'revoked': True},
    'dOFF': {'role': '', 'revoked': True},
    'dXF': {'role': 'vesy', 'extra': ['full']},
}
# Columns of the table: one write per collection (own = the device's own report).
TARGETS = ['meta', 'athletes', 'cats', 'tatami/t1', 'tatami/t2', 'own', 'devices/dOTHER',
           'grants', 'archive']
TABLE = {
    #            meta ath cats t1 t2 own other grants archive
    'dFULL':    '1 1 1 1 1 1 0 0 1',
    'dT2':      '0 0 1 0 1 1 0 0 0',
    'dVES':     '0 1 1 1 0 1 0 0 0',
    'dXF':      '1 1 1 1 1 1 0 0 1',
    'dGS':      '0 0 0 0 0 1 0 0 0',
    'dNG':      '0 0 0 0 0 1 0 0 0',
    'dTAB':     '0 0 0 0 0 1 0 0 0',
    'dINFO':    '0 0 0 0 0 1 0 0 0',
    'dUCH':     '0 0 0 0 0 1 0 0 0',
    'dREV':     '0 0 0 0 0 1 0 0 0',
    'dOFF':     '0 0 0 0 0 1 0 0 0',
    'dNOGRANT': '0 0 0 0 0 1 0 0 0',
    'dMAIN':    '1 1 1 1 1 1 1 1 1',
}


def reset(hall):
    items = [('meta', 'settings', S0), ('cats', 'c1', C1)]
    items += [('grants', d, g) for d, g in GRANTS.items()]
    assert hall.setm(items).json()['denied'] == []


def item(target, dev):
    if target == 'meta':
        return ('meta', 'settings', dict(S0, name='Другой'))
    if target == 'own':
        return ('devices', dev, {'label': 'Linux, Chrome', 'beat': 1})
    col, _, doc_id = target.partition('/')
    return (col, doc_id or 'x1', {'v': dev})


def denied(hall, dev, items, src=FAR, **kw):
    r = hall.setm(items, dev=dev, src=src, **kw)
    assert r.status == 200, r
    return r.json()['denied']


def test_access_table(hall):
    for dev, row in TABLE.items():
        for target, want in zip(TARGETS, row.split()):
            reset(hall)
            it = item(target, dev)
            assert (denied(hall, dev, [it]) == []) == (want == '1'), (dev, target)


def test_server_computer_and_forged_ids(hall):
    reset(hall)
    every = [item(t, 'dLOCAL') for t in TARGETS]
    assert denied(hall, None, every, src='127.0.0.1') == []
    reset(hall)
    # the main computer's id without its key, or with another key, is no id at all
    assert hall.setm([('devices', 'dMAIN', {'beat': 1})], dev='dMAIN').json()['denied'] == []
    for headers in ({'X-Device': 'dMAIN'}, {'X-Device': 'dMAIN', 'X-Device-Key': 'x' * 40}):
        d = denied(hall, None, [('grants', 'dEVIL', {'role': 'full'}), ('devices', 'dMAIN', {})],
                   headers=headers)
        assert d == ['grants/dEVIL', 'devices/dMAIN']
    # a key too short to be a secret binds nothing: the device has no id
    short = {'X-Device': 'dSHORT', 'X-Device-Key': 'k' * 15}
    assert denied(hall, None, [('devices', 'dSHORT', {})], headers=short) == ['devices/dSHORT']
    assert denied(hall, 'dSHORT', [('devices', 'dSHORT', {})]) == []
    # the binding outlives a restart, and is in no reply
    hall.restart()
    assert denied(hall, None, [('grants', 'dEVIL', {'role': 'full'})],
                  headers={'X-Device': 'dMAIN', 'X-Device-Key': 'y' * 40}) == ['grants/dEVIL']
    assert denied(hall, 'dMAIN', [('grants', 'dEVIL', {'role': 'full'})]) == []
    digest = __import__('hashlib').sha256(device_key('dMAIN').encode()).hexdigest()
    assert digest.encode() not in hall.get('/api/changes?since=-1').body
    assert device_key('dMAIN').encode() not in hall.get('/api/changes?since=-1').body


def test_open_hall_lets_anyone_write_grants(hall):
    assert denied(hall, None, [('grants', 'dA', {'role': 'full'})]) == []
    hall.set('meta', 'settings', {'name': 'без главного', 'adminId': ''})
    assert denied(hall, 'dB', [('grants', 'dB', {'role': 'full'})]) == []


def test_field_equality_rules(hall):
    crew = dict(S0, matCrew={'1': ['Петров']}, tatami=3)
    reordered = dict(reversed(list(dict(S0, matCrew=[]).items())))
    cases = [
        ('dGS', ('meta', 'settings', crew), True),
        ('dGS', ('meta', 'settings', reordered), True),
        ('dGS', ('meta', 'settings', dict(crew, name='Другой')), False),
        ('dGS', ('meta', 'settings', None), False),
        ('dGS', ('meta', 'other', crew), False),
        ('dNG', ('meta', 'settings', dict(S0, diploma={'t': 2})), True),
        ('dNG', ('meta', 'settings', dict(S0, diploma={'t': 2}, flag=1)), False),   # true is not 1
        ('dNG', ('meta', 'settings', dict(S0, diploma=None, tatami=3)), False),
        ('dNG', ('cats', 'c1', dict(C1, awarded=True)), True),
        ('dNG', ('cats', 'c1', dict(C1, awarded=True, m=2)), False),
        ('dNG', ('cats', 'c9', {'awarded': True}), False),      # no such category yet
        ('dNG', ('cats', 'c1', None), False),
        ('dNG', ('meta', 'settings', crew), False),
        ('dGS', ('cats', 'c1', dict(C1, awarded=True)), False),
    ]
    for dev, it, ok in cases:
        reset(hall)
        assert (denied(hall, dev, [it]) == []) == ok, (dev, it)
    # later items are judged on the store after the earlier ones
    reset(hall)
    d = denied(hall, 'dNG', [('cats', 'c1', dict(C1, m=5)), ('cats', 'c1', dict(C1, awarded=True))])
    assert d == ['cats/c1']
    reset(hall)
    assert denied(hall, None, [('cats', 'c2', {'m': 7})], src='127.0.0.1') == []
    assert denied(hall, 'dNG', [('cats', 'c2', {'m': 7, 'awarded': True})]) == []


def pin_replies(hall):
    rev = hall.full()['rev']
    return [hall.get('/api/changes?since=-1').body, hall.get('/api/changes?since=%d' % (rev - 1)).body]


def admin(hall, dev, pin, src=FAR, key=None):
    h = dev_headers(dev, key) if dev else {}
    return hall.post('/api/admin', {'pin': pin}, h, src)


def test_pin_never_leaves_the_server_and_moves_the_main_computer(hall):
    assert hall.set('meta', 'settings', dict(S0, adminPin='k3x9zq')).status == 200
    for body in pin_replies(hall):
        assert b'k3x9zq' not in body
    assert hall.full()['full']['meta']['settings']['adminPin'] is True
    assert wait_for(lambda: os.path.exists(hall.data) and b'"adminPin": true' in hall.read_data(), 3)
    assert b'k3x9zq' not in hall.read_data()
    # writes with the marker or without the member keep the digest
    hall.set('meta', 'settings', dict(S0, adminPin=True, name='1'))
    hall.set('meta', 'settings', dict(S0, name='2'))
    assert hall.full()['full']['meta']['settings'] == dict(S0, name='2', adminPin=True)
    # the chief judge works as before: the marker is what every device sees
    hall.set('grants', 'dGS', GRANTS['dGS'])
    seen = hall.full()['full']['meta']['settings']
    assert denied(hall, 'dGS', [('meta', 'settings', dict(seen, tatami=4))]) == []
    assert denied(hall, 'dGS', [('meta', 'settings', dict(seen, adminPin='0000'))]) == ['meta/settings']
    # wrong answers, no device, no key
    cases = [('dNEW', 'nope', None, 403), ('dNEW', '', None, 403), (None, 'k3x9zq', None, 403),
             ('dNEW', 'k3x9zq', False, 403), ('dNEW', 123, None, 403)]
    for dev, pin, key, status in cases:
        r = admin(hall, dev, pin, src='127.0.0.%d' % (10 + len(str(pin))), key=key)
        assert (r.status, r.json()) == (status, {'error': 'pin'}), (dev, pin)
    rev = hall.full()['rev']
    waiting = {}

    def poll():           # a device that is up to date waits for the next change
        waiting['r'] = hall.get('/api/changes?since=%d' % rev, src='127.0.0.30')
        waiting['t'] = time.monotonic()
    th = threading.Thread(target=poll)
    th.start()
    time.sleep(0.5)
    r = admin(hall, 'dNEW', 'k3x9zq')
    done = time.monotonic()
    assert (r.status, r.json()) == (200, {'ok': True})
    th.join(25)
    assert waiting['t'] - done < 3          # released at once, not at the poll's end
    ch = waiting['r'].json()
    assert ch['rev'] == rev + 1 and len(ch['ch']) == 1
    assert ch['ch'][0]['col'] == 'meta' and ch['ch'][0]['val']['adminId'] == 'dNEW'
    assert ch['ch'][0]['val']['adminPin'] is True
    assert denied(hall, 'dNEW', [('grants', 'dZ', {'role': 'full'})]) == []
    assert denied(hall, 'dMAIN', [('grants', 'dZ', {'role': 'full'})]) == ['grants/dZ']
    # a new digest replaces the old one; it survives a restart
    hall.set('meta', 'settings', dict(hall.full()['full']['meta']['settings'], adminPin='q1'))
    assert admin(hall, 'dA', 'k3x9zq', src='127.0.0.20').status == 403
    hall.restart()
    assert admin(hall, 'dB', 'q1', src='127.0.0.21').status == 200
    # deleting the settings removes the PIN
    hall.set('meta', 'settings', None)
    hall.set('meta', 'settings', {'name': 'Новый'})
    assert 'adminPin' not in hall.full()['full']['meta']['settings']
    assert admin(hall, 'dC', 'q1', src='127.0.0.22').status == 403


def test_sixth_wrong_pin_within_a_minute_is_429(hall):
    hall.set('meta', 'settings', dict(S0, adminPin='good'))
    c = hall.conn(FAR)
    for i in range(5):
        r = hall.post('/api/admin', {'pin': 'bad%d' % i}, dev_headers('dX'), conn=c)
        assert r.status == 403
    for pin in ('bad', 'good'):        # not compared at all, on the same kept-alive connection
        r = hall.post('/api/admin', {'pin': pin}, dev_headers('dX'), conn=c)
        assert (r.status, r.json()) == (429, {'error': 'pin'})
    c.close()
    assert admin(hall, 'dY', 'good', src='127.0.0.3').status == 200   # another peer is not held
    assert hall.full()['full']['meta']['settings']['adminId'] == 'dY'


def test_admin_body_limits(hall):
    hall.set('meta', 'settings', dict(S0, adminPin='good'))
    big = json.dumps({'pin': 'good', 'pad': 'x' * 5000}).encode()
    r = hall.post('/api/admin', big, dev_headers('dX'), src=FAR)
    assert (r.status, r.json()) == (403, {'error': 'pin'}) and r.headers['Connection'] == 'close'
    for body in (b'\xff\xfe', b'{"pin": ', b'[1]', b''):
        assert hall.post('/api/admin', body, dev_headers('dX'), src='127.0.0.4').status == 403
    # a body read whole keeps the connection usable
    c = hall.conn('127.0.0.5')
    r = hall.post('/api/admin', {'pin': 'bad'}, dev_headers('dX'), conn=c)
    assert r.status == 403
    assert hall.get('/api/ping', conn=c).status == 200
    c.close()


def test_digest_in_an_older_data_file_moves_out(make_hall):
    h = make_hall(start=False)
    with open(h.data, 'w', encoding='utf-8') as f:
        json.dump({'meta': {'settings': dict(S0, adminPin='old1')}}, f)
    h.start()
    assert h.full()['full']['meta']['settings']['adminPin'] is True
    assert b'old1' not in h.get('/api/changes?since=-1').body
    assert wait_for(lambda: b'old1' not in h.read_data(), 3)
    h.restart()                       # the digest now lives only in the server's own file
    assert admin(h, 'dN', 'old1').status == 200
