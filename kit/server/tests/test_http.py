"""Start-up, console, routes and the reply form of the hall server."""

import json
import os
import socket
import subprocess
import sys

import pytest

from conftest import INDEX, wait_for


def test_routes_and_reply_form(hall):
    cases = [
        # method, path, status, body (None: not compared)
        ('GET', '/', 200, INDEX),
        ('GET', '/index.html?v=2', 200, INDEX),
        ('GET', '/api/ping', 200, None),
        ('GET', '/api/set', 404, b'{}'),
        ('GET', '/api/nothing', 404, b'{}'),
        ('GET', '/favicon.ico', 404, b'{}'),
        ('POST', '/api/set?x=1', 404, b'{}'),
        ('POST', '/api/ping', 404, b'{}'),
        ('POST', '/api/setmx', 404, b'{}'),
    ]
    for method, path, status, body in cases:
        r = hall.request(method, path, body=b'{}' if method == 'POST' else None)
        assert r.status == status, (method, path, r)
        assert r.headers['Cache-Control'] == 'no-store', path
        assert int(r.headers['Content-Length']) == len(r.body), path
        if body is not None:
            assert r.body == body, path
        ctype = 'text/html; charset=utf-8' if body is INDEX else 'application/json; charset=utf-8'
        assert r.headers['Content-Type'] == ctype, path
        assert r.headers.get('Access-Control-Allow-Origin') is None
    assert 'GET' not in hall.output() and 'POST' not in hall.output()   # requests are not logged


@pytest.mark.parametrize('method', ['HEAD', 'PUT', 'OPTIONS', 'DELETE'])
def test_other_methods_not_implemented(hall, method):
    assert hall.request(method, '/api/ping').status == 501


def test_page_is_read_anew_for_every_request(hall):
    assert hall.get('/').body == INDEX
    with open(os.path.join(hall.dir, 'index.html'), 'wb') as f:
        f.write(b'new version')
    assert hall.get('/index.html').body == b'new version'
    os.remove(os.path.join(hall.dir, 'index.html'))
    with pytest.raises((http_errors())):
        hall.get('/')
    assert 'index.html' in hall.output()
    assert hall.get('/api/ping').status == 200   # keeps serving


def http_errors():
    import http.client
    return (http.client.RemoteDisconnected, ConnectionError, http.client.BadStatusLine)


def test_ping_reply(hall):
    r = hall.get('/api/ping').json()
    assert list(r) == ['ok', 'port', 'sport', 'addrs', 'local']
    assert r['ok'] is True and r['port'] == hall.port and r['local'] is True
    assert r['sport'] in (None, hall.sport)
    assert all(not a.startswith('127.') for a in r['addrs'])
    far = hall.get('/api/ping', src='127.0.0.2').json()
    assert far['local'] is False


def test_keep_alive_serves_many_requests_on_one_connection(hall):
    c = hall.conn()
    peer_ports = set()
    for i in range(5):
        r = hall.get('/api/ping', conn=c)
        assert r.status == 200
        peer_ports.add(c.sock.getsockname()[1])
    assert len(peer_ports) == 1
    c.close()


def test_console_text_and_default_data_file(make_hall):
    h = make_hall(start=False)
    h.start(args=['{port}'])               # no data file: turnir-data.json beside the script
    out = h.output()
    assert 'Тавлора: сервер зала запущен. Не закрывайте это окно.\n\n' in out
    assert h.set('meta', 'settings', {'name': 'x'}).status == 200
    assert wait_for(lambda: os.path.exists(os.path.join(h.dir, 'turnir-data.json')))
    lines = out.splitlines()
    assert lines[2] == 'На этом компьютере откройте в браузере:  http://localhost:%d' % h.port
    assert 'Данные турнира сохраняются в файл turnir-data.json рядом с программой.' in lines
    assert ('История соревнований — в папке arhiv/sorevnovaniya, видео схваток — '
            'в arhiv/video (хранится 7 дней).') in lines
    assert lines[-1] == 'Чтобы остановить сервер, закройте окно или нажмите Ctrl+C.'
    ping = h.get('/api/ping').json()
    addrs = ping['addrs']
    if addrs:
        assert 'На пультах, табло и телевизорах в этой же сети Wi-Fi откройте:' in lines
        assert ['    http://%s:%d' % (a, h.port) for a in addrs] == \
            [l for l in lines if l.startswith('    http://')]
        secure = ['', 'Пульты ковров с видеозаписью открывайте по защищённому адресу (QR-код в программе):']
        secure += ['    https://%s:%d' % (a, h.sport) for a in addrs]
        secure += ['  При первом открытии браузер предупредит о сертификате: «Дополнительно» → «Перейти».']
        at = lines.index('    http://%s:%d' % (addrs[-1], h.port)) + 1
        if ping['sport'] == h.sport:
            assert lines[at:at + len(secure)] == secure
        else:
            assert not [l for l in lines if 'https://' in l]
    else:
        assert ('Компьютер не подключён к сети. Подключите его к Wi-Fi или роутеру зала '
                'и перезапустите.') in lines


def test_busy_port_and_bad_port_argument(hall, make_hall):
    second = make_hall('second', start=False)
    second.start(args=[str(hall.port)], wait=False)
    assert second.proc.wait(20) == 1
    assert ('Порт %d занят. Закройте другую копию программы или запустите: python server.py 8092'
            % hall.port) in second.output()
    assert hall.get('/api/ping').status == 200     # the first copy is undisturbed
    third = make_hall('third', start=False)
    third.start(args=['восемь'], wait=False)
    assert third.proc.wait(20) == 1


def load_module():
    """server.py as a module, for its pure pieces (main() does not run)."""
    import importlib.util
    from conftest import SERVER
    found = importlib.util.spec_from_file_location('hall_server', SERVER)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


def test_address_ranking():
    mod = load_module()
    cases = [
        ('192.168.1.10', ['192.168.1.9', '192.168.1.10', '172.20.0.1', '169.254.3.4', '127.0.1.1'],
         ['192.168.1.10', '192.168.1.9', '169.254.3.4', '172.20.0.1']),
        (None, ['127.0.0.1', '127.0.1.1'], []),
        (None, ['10.0.0.5', '192.168.56.1', '10.0.0.5'], ['10.0.0.5', '192.168.56.1']),
    ]
    for main, others, expected in cases:
        assert mod.rank_addresses(main, others) == expected


def test_command_line_defaults(tmp_path, monkeypatch):
    mod = load_module()
    here = os.path.dirname(os.path.realpath(mod.__file__))
    monkeypatch.chdir(tmp_path)
    cases = [
        (['server.py'], 8082, 8445, os.path.join(here, 'turnir-data.json')),
        (['server.py', '8080'], 8080, 8443, os.path.join(here, 'turnir-data.json')),
        (['server.py', '8081', 'moi.json', 'extra'], 8081, 8444, str(tmp_path / 'moi.json')),
    ]
    for argv, port, sport, data in cases:
        mod.read_command_line(argv)
        assert (mod.PORT, mod.SPORT, mod.DATA_FILE) == (port, sport, data), argv


def test_console_without_network():
    mod = load_module()
    lines = mod.console_text([]).splitlines()
    assert lines[3:5] == ['', 'Компьютер не подключён к сети. Подключите его к Wi-Fi или роутеру зала '
                          'и перезапустите.']
    assert not [l for l in lines if l.startswith('    ')]
