"""The self-made certificate and the secure listener, checked by the real
openssl command and a real TLS client."""

import datetime
import http.client
import importlib.util
import os
import re
import socket
import ssl
import subprocess
import sys
import time

import pytest

from conftest import SERVER, free_port_pair, wait_for


def openssl(*args, stderr=True):
    r = subprocess.run(['openssl'] + list(args), capture_output=True, text=True)
    return r.returncode, r.stdout + (r.stderr if stderr else '')


def files(h):
    folder = os.path.join(h.dir, 'sertifikat')
    return tuple(os.path.join(folder, n) for n in ('cert.pem', 'key.pem', 'adresa.txt'))


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def tls_ping(h, host='localhost', ctx=None):
    ctx = ctx or ssl.create_default_context(cafile=files(h)[0])
    c = http.client.HTTPSConnection(host, h.sport, timeout=10, context=ctx)
    try:
        c.request('GET', '/api/ping')
        r = c.getresponse()
        return r.status, r.read()
    finally:
        c.close()


def openssl_date(cert, which):
    _, out = openssl('x509', '-in', cert, '-noout', '-' + which)
    text = out.strip().split('=', 1)[1]
    return datetime.datetime.strptime(text, '%b %d %H:%M:%S %Y GMT')


def check_with_openssl(cert, key, ips):
    """Everything openssl can tell of the pair made for the IPv4 list `ips`."""
    code, text = openssl('x509', '-in', cert, '-noout', '-text')
    assert code == 0, text
    assert 'Version: 3 (0x2)' in text
    assert text.count('Signature Algorithm: ecdsa-with-SHA256') == 2
    assert 'ASN1 OID: prime256v1' in text
    assert 'Issuer: CN = Tavlora zala' in text and 'Subject: CN = Tavlora zala' in text
    names = ', '.join(['DNS:localhost'] + ['IP Address:' + a for a in ips] + ['IP Address:127.0.0.1'])
    assert re.search(r'X509v3 Subject Alternative Name: *\n *' + re.escape(names) + '\n', text), text
    # Every object of the certificate, in order: the alternative names are
    # its only extension.
    _, tree = openssl('asn1parse', '-in', cert)
    assert re.findall(r'OBJECT +:(.*\S)', tree) == [
        'ecdsa-with-SHA256', 'commonName', 'commonName', 'id-ecPublicKey', 'prime256v1',
        'X509v3 Subject Alternative Name', 'ecdsa-with-SHA256']
    serial = int(re.search(r'Serial Number:\s*\n?\s*(\d+)', text).group(1))
    assert 1 <= serial <= 2 ** 63
    start, end = openssl_date(cert, 'startdate'), openssl_date(cert, 'enddate')
    assert end - start == datetime.timedelta(days=391)
    made = datetime.datetime.utcfromtimestamp(os.stat(cert).st_mtime)
    assert abs((start + datetime.timedelta(days=1) - made).total_seconds()) < 300

    code, out = openssl('verify', '-CAfile', cert, cert)
    assert code == 0 and out.strip().endswith(': OK'), out
    code, out = openssl('ec', '-in', key, '-check', '-noout')
    assert code == 0 and 'EC Key valid' in out, out
    # The key is the certificate's key.
    _, pub_cert = openssl('x509', '-in', cert, '-noout', '-pubkey', stderr=False)
    _, pub_key = openssl('ec', '-in', key, '-pubout', stderr=False)
    assert pub_cert.startswith('-----BEGIN PUBLIC KEY-----') and pub_cert == pub_key

    for path, label in ((cert, 'CERTIFICATE'), (key, 'EC PRIVATE KEY')):
        lines = read(path).decode('ascii').split('\n')
        assert lines[0] == '-----BEGIN %s-----' % label and lines[-2:] == ['-----END %s-----' % label, '']
        body = lines[1:-2]
        assert all(len(l) == 64 for l in body[:-1]) and 0 < len(body[-1]) <= 64


def test_certificate_of_a_started_server(hall):
    cert, key, note = files(hall)
    addrs = hall.get('/api/ping').json()['addrs']
    ips = [a for a in addrs if re.fullmatch(r'\d+\.\d+\.\d+\.\d+', a)]
    check_with_openssl(cert, key, ips)
    assert read(note) == ' '.join(sorted(ips)).encode()
    if os.name != 'nt':
        assert os.stat(key).st_mode & 0o777 == 0o600


def load_server_module(tmp_path, monkeypatch):
    found = importlib.util.spec_from_file_location('hall_server_for_cert', SERVER)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    monkeypatch.setattr(mod, 'CERT', str(tmp_path / 'sertifikat'))
    return mod


@pytest.mark.parametrize('addrs, note', [
    (['192.168.1.10', '10.0.0.5'], '10.0.0.5 192.168.1.10'),
    ([], ''),
])
def test_certificate_names_follow_the_address_list(tmp_path, monkeypatch, addrs, note):
    # The machine's own addresses cannot be changed here: the address list is
    # the one thing stood in for.
    mod = load_server_module(tmp_path, monkeypatch)
    monkeypatch.setattr(mod, 'addresses', lambda: list(addrs))
    cert, key = mod.cert_files()
    check_with_openssl(cert, key, addrs)
    assert read(str(tmp_path / 'sertifikat' / 'adresa.txt')) == note.encode()


@pytest.mark.parametrize('value, encoded', [
    (0, '020100'), (127, '02017f'), (128, '02020080'), (256, '02020100'), (2 ** 63, '0209008000000000000000'),
])
def test_der_integers(tmp_path, monkeypatch, value, encoded):
    mod = load_server_module(tmp_path, monkeypatch)
    assert mod.der_int(value).hex() == encoded


def test_der_lengths_and_identifiers(tmp_path, monkeypatch):
    mod = load_server_module(tmp_path, monkeypatch)
    assert mod.der(0x04, b'x' * 127)[:2].hex() == '047f'
    assert mod.der(0x04, b'x' * 200)[:3].hex() == '0481c8'
    assert mod.der(0x04, b'x' * 300)[:4].hex() == '0482012c'
    assert mod.der_oid('1.2.840.10045.4.3.2').hex() == '06082a8648ce3d040302'
    assert mod.der_oid('2.5.29.17').hex() == '0603551d11'


def test_tls_client_reaches_the_same_routes(hall):
    for host in ('localhost', '127.0.0.1'):
        status, body = tls_ping(hall, host)
        assert status == 200
        assert b'"port": %d, "sport": %d' % (hall.port, hall.sport) in body
    assert hall.get('/api/ping').json()['sport'] == hall.sport
    # A client that does not trust the certificate gets no connection.
    with pytest.raises(ssl.SSLCertVerificationError):
        tls_ping(hall, ctx=ssl.create_default_context())
    assert tls_ping(hall)[0] == 200


def test_silent_and_plain_clients_on_the_secure_port(hall):
    silent = socket.create_connection(('127.0.0.1', hall.sport), timeout=40)
    opened = time.monotonic()
    try:
        # Plain HTTP on the secure port is dropped; others are served meanwhile.
        with socket.create_connection(('127.0.0.1', hall.sport), timeout=10) as noisy:
            noisy.sendall(b'GET /api/ping HTTP/1.1\r\nHost: x\r\n\r\n')
            try:
                got = noisy.recv(65536)
            except ConnectionResetError:
                got = b''
            assert b'"ok"' not in got
        assert tls_ping(hall)[0] == 200
        assert silent.recv(1) == b''     # the handshake limit closes it
        assert time.monotonic() - opened > 10
    finally:
        silent.close()
    assert tls_ping(hall)[0] == 200
    assert 'Traceback' not in hall.output()


def test_restart_reuses_the_certificate_and_remakes_it_when_stale(make_hall):
    h = make_hall()
    cert, key, note = files(h)
    first = (read(cert), read(key))
    h.restart()
    assert (read(cert), read(key)) == first
    assert tls_ping(h)[0] == 200

    def delete_note():
        os.remove(note)

    def other_network():
        with open(note, 'w') as f:
            f.write('10.99.99.99')

    def old_certificate():
        t = time.time() - 331 * 86400
        os.utime(cert, (t, t))

    for change in (delete_note, other_network, old_certificate):
        before = (read(cert), read(key))
        h.stop()
        change()
        h.start()
        after = (read(cert), read(key))
        assert after[0] != before[0] and after[1] != before[1], change.__name__
        assert os.path.exists(note)
        assert tls_ping(h)[0] == 200, change.__name__


def test_busy_secure_port_leaves_the_plain_listener(make_hall):
    h = make_hall(start=False)
    h.port = free_port_pair()
    blocker = socket.socket()
    blocker.bind(('0.0.0.0', h.sport))
    blocker.listen(1)
    try:
        with open(h.log, 'ab') as out:
            h.proc = subprocess.Popen([sys.executable, 'server.py', str(h.port), h.data], cwd=h.dir,
                              stdout=out, stderr=subprocess.STDOUT, env=dict(os.environ, PYTHONUNBUFFERED='1'))
        assert h.wait_ready(), h.output()
        ping = h.get('/api/ping').json()
        assert ping['sport'] is None
        text = wait_for(lambda: 'Чтобы остановить' in h.output() and h.output())
        assert text.count('Защищённый адрес для камер пультов не запустился (') == 1
        assert '). Видео пишет только этот компьютер.\n' in text
        assert 'https://' not in text
    finally:
        blocker.close()


def test_page_errors_on_the_secure_listener_stay_silent(make_hall):
    h = make_hall(index=None)
    ctx = ssl.create_default_context(cafile=files(h)[0])
    c = http.client.HTTPSConnection('localhost', h.sport, timeout=10, context=ctx)
    try:
        c.request('GET', '/')
        with pytest.raises(http.client.RemoteDisconnected):
            c.getresponse()
    finally:
        c.close()
    assert tls_ping(h)[0] == 200
    assert 'index.html' not in h.output()
