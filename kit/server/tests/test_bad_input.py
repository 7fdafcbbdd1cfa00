"""Malformed write requests: each gets its error, nothing is applied, and the
server keeps serving."""

import json

import pytest


def post_raw(path, body, length='auto', extra=b''):
    head = b'POST ' + path.encode() + b' HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n'
    if length == 'auto':
        head += b'Content-Length: %d\r\n' % len(body)
    elif length is not None:
        head += b'Content-Length: ' + str(length).encode() + b'\r\n'
    return head + extra + b'\r\n' + body


def item(**kw):
    it = {'col': 'cats', 'id': 'c1', 'val': {'x': 1}}
    it.update(kw)
    return it


def js(obj):
    return json.dumps(obj).encode()


PING = b'GET /api/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'
GOOD = js({'items': [item()]})
CASES = [
    # name, path, body, Content-Length, status, error word, connection closed
    ('empty body', '/api/setm', b'', 0, 413, 'size', True),
    ('no length', '/api/set', b'', None, 413, 'size', True),
    ('negative length', '/api/setm', b'', -5, 413, 'size', True),
    ('huge length', '/api/setm', GOOD, 10 ** 12, 413, 'size', True),
    ('length of 30 digits', '/api/setm', GOOD, '9' * 30, 413, 'size', True),
    ('just over 16 MiB', '/api/setm', b'', 16 * 1024 * 1024 + 1, 413, 'size', True),
    ('length not a number', '/api/setm', GOOD, 'abc', 400, 'bad request', True),
    ('body cut short', '/api/setm', GOOD[:10], len(GOOD), 400, 'bad request', True),
    ('not UTF-8', '/api/set', b'\xff\xfe' + js(item())[2:], 'auto', 400, 'bad request', False),
    ('not JSON', '/api/set', b'{"col": "cats", ', 'auto', 400, 'bad request', False),
    ('NaN inside', '/api/set', b'{"col":"cats","id":"c1","val":{"a":NaN}}', 'auto', 400, 'bad request', False),
    ('Infinity', '/api/set', b'{"col":"cats","id":"c1","val":{"a":1e999}}', 'auto', 400, 'bad request', False),
    ('lone surrogate', '/api/set', b'{"col":"cats","id":"c1","val":{"a":"\\ud800"}}', 'auto', 400,
     'bad request', False),
    ('deep nesting', '/api/set', b'{"col":"cats","id":"c1","val":{"a":' + b'[' * 100000 + b']' * 100000
     + b'}}', 'auto', 400, 'bad request', False),
    ('set: list body', '/api/set', js([item()]), 'auto', 400, 'bad request', False),
    ('setm: no items', '/api/setm', js({'item': [item()]}), 'auto', 400, 'bad request', False),
    ('setm: items not a list', '/api/setm', js({'items': item()}), 'auto', 400, 'bad request', False),
    ('setm: empty list', '/api/setm', js({'items': []}), 'auto', 400, 'bad request', False),
    ('setm: 2001 items', '/api/setm', js({'items': [item(id='c%d' % i) for i in range(2001)]}), 'auto',
     400, 'bad request', False),
    ('item not an object', '/api/setm', js({'items': [item(), 'cats/c2']}), 'auto', 400, 'bad request', False),
    ('unknown collection', '/api/setm', js({'items': [item(), item(col='users')]}), 'auto', 400,
     'bad request', False),
    ('no collection', '/api/set', js({'id': 'c1', 'val': {}}), 'auto', 400, 'bad request', False),
    ('id with slash', '/api/setm', js({'items': [item(), item(id='a/b')]}), 'auto', 400, 'bad request', False),
    ('id with ..', '/api/set', js(item(id='../x')), 'auto', 400, 'bad request', False),
    ('id empty', '/api/set', js(item(id='')), 'auto', 400, 'bad request', False),
    ('id too long', '/api/set', js(item(id='x' * 201)), 'auto', 400, 'bad request', False),
    ('id with line break', '/api/set', js(item(id='x\n')), 'auto', 400, 'bad request', False),
    ('id with blank', '/api/set', js(item(id='a b')), 'auto', 400, 'bad request', False),
    ('id a number', '/api/set', js(item(id=5)), 'auto', 400, 'bad request', False),
    ('val a string', '/api/set', js(item(val='x')), 'auto', 400, 'bad request', False),
    ('val a list', '/api/setm', js({'items': [item(), item(val=[1])]}), 'auto', 400, 'bad request', False),
    ('val a number', '/api/set', js(item(val=0)), 'auto', 400, 'bad request', False),
    ('val false', '/api/set', js(item(val=False)), 'auto', 400, 'bad request', False),
]


def test_bad_writes_table(hall):
    assert hall.set('cats', 'keep', {'k': 1}).status == 200
    before = hall.full()
    for name, path, body, length, status, word, closed in CASES:
        data = post_raw(path, body, length)
        if not closed:     # the kept-alive connection must serve the next request
            data += PING
        raw = hall.raw(data, half_close=name == 'body cut short', timeout=10)
        head, _, rest = raw.partition(b'\r\n\r\n')
        assert head.startswith(b'HTTP/1.1 %d ' % status), (name, raw[:200])
        n = int(head.split(b'Content-Length: ')[1].split(b'\r\n')[0])
        assert json.loads(rest[:n].decode()) == {'error': word}, name
        assert (b'\r\nConnection: close' in head) == closed, name
        if closed:
            assert rest[n:] == b'', name
        else:
            assert rest[n:].startswith(b'HTTP/1.1 200 '), name
        assert hall.get('/api/ping').status == 200, name
    assert hall.full() == before        # nothing applied, not even a revision


def test_good_ids_of_any_script(hall):
    ids = ['Иванов_Иван', 'a.b:c@d+e~f-g', '٣', 'x' * 200, '漢字']
    r = hall.setm([('athletes', i, {'ok': 1}) for i in ids])
    assert r.json()['denied'] == [] and r.json()['rev'] == len(ids)
    assert sorted(hall.full()['full']['athletes']) == sorted(ids)


def test_body_of_a_refused_request_does_not_leak_into_the_next(hall):
    # 404 for a POST leaves its body unread, so that connection must close
    raw = hall.raw(post_raw('/api/nothing', b'GET /api/ping HTTP/1.1\r\n\r\n'), half_close=False, timeout=5)
    assert raw.count(b'HTTP/1.1 ') == 1 and raw.startswith(b'HTTP/1.1 404 ')
