"""Advertising files with byte ranges, match-video uploads and the cleaner."""

import os
import socket
import struct
import threading
import time
import urllib.parse

import pytest

from conftest import dev_headers, wait_for

BLOB = bytes(range(256)) * 4   # 1024 bytes, every offset distinguishable
FILE = BLOB[:1000]


def media_dir(h):
    return os.path.join(h.dir, 'reklama')


def upload(h, media_id, ext, body, **kw):
    return h.post('/api/media?' + urllib.parse.urlencode({'id': media_id, 'ext': ext}), body, **kw)


def test_ranges_on_a_file_of_1000_bytes(hall):
    r = upload(hall, 'm1', '.MP4', FILE)
    assert (r.status, r.json()) == (200, {'ok': True, 'url': '/media/m1'})
    assert os.listdir(media_dir(hall)) == ['m1.mp4']
    c = hall.conn()   # one kept-alive connection for every request
    try:
        cases = [
            (None, 200, None, 0, 999),
            ('bytes=0-', 206, 'bytes 0-999/1000', 0, 999),
            ('bytes=-100', 206, 'bytes 900-999/1000', 900, 999),
            ('bytes=200-5000', 206, 'bytes 200-999/1000', 200, 999),
            ('bytes=10-10', 206, 'bytes 10-10/1000', 10, 10),
            ('bytes=-5000', 206, 'bytes 0-999/1000', 0, 999),
            ('bytes=0-10,20-30', 206, 'bytes 0-10/1000', 0, 10),
            ('bytes=1000-', 416, 'bytes */1000', None, None),
            ('bytes=999999999999999999999-', 416, 'bytes */1000', None, None),
            # Nonsense is ignored: the whole file.
            ('bytes=abc', 200, None, 0, 999),
            ('bytes=-', 200, None, 0, 999),
            ('items=0-10', 200, None, 0, 999),
            ('bytes 0-10', 200, None, 0, 999),
            ('bytes=5-x', 200, None, 0, 999),
            ('', 200, None, 0, 999),
        ]
        for header, status, content_range, first, last in cases:
            r = hall.get('/media/m1', {'Range': header} if header is not None else None, conn=c)
            assert r.status == status, header
            assert r.headers.get('Content-Range') == content_range, header
            if status == 416:
                assert r.body == b'' and r.headers['Content-Length'] == '0'
                continue
            assert r.body == FILE[first:last + 1], header
            assert r.headers['Content-Length'] == str(last - first + 1)
            assert r.headers['Accept-Ranges'] == 'bytes'
            assert r.headers['Content-Type'] == 'video/mp4'
            assert r.headers['Cache-Control'] == 'max-age=3600'
    finally:
        c.close()


@pytest.mark.parametrize('path', [
    '/media/', '/media/m2', '/media/../server.py', '/media/..%2Fserver.py', '/media/m1/../m1',
    '/media/m1.mp4', '/media/' + 'a' * 61,
])
def test_unknown_and_foreign_media_ids(hall, path):
    upload(hall, 'm1', '.mp4', FILE)
    r = hall.get(path)
    assert (r.status, r.body, r.headers['Cache-Control']) == (404, b'{}', 'no-store')


def test_uploads_replace_refuse_and_delete(hall):
    assert upload(hall, 'm1', '.jpg', b'jpeg').status == 200
    assert upload(hall, 'm1', '.png', b'png!').status == 200
    assert sorted(os.listdir(media_dir(hall))) == ['m1.png']
    assert os.stat(os.path.join(media_dir(hall), 'm1.png')).st_mode & 0o777 == 0o644
    r = hall.get('/media/m1')
    assert (r.body, r.headers['Content-Type']) == (b'png!', 'image/png')

    refused = [
        ('../x', '.png', b'data', 403, 'media'),
        ('a/b', '.png', b'data', 403, 'media'),
        ('', '.png', b'data', 403, 'media'),
        ('m' * 61, '.png', b'data', 403, 'media'),
        ('ид', '.png', b'data', 403, 'media'),
        ('m1', '.exe', b'data', 413, 'media'),
        ('m1', '', b'data', 413, 'media'),
        ('m1', '.png/../../x', b'data', 413, 'media'),
        ('m1', '.png', b'', 413, 'media'),
    ]
    for media_id, ext, body, status, word in refused:
        r = upload(hall, media_id, ext, body)
        assert (r.status, r.json()) == (status, {'error': word}), (media_id, ext)
        assert r.headers['Connection'] == 'close'
    assert sorted(os.listdir(media_dir(hall))) == ['m1.png']
    assert os.listdir(os.path.dirname(hall.dir)) == [os.path.basename(hall.dir)]
    assert not [n for _, _, names in os.walk(hall.dir) for n in names if n.startswith('x')]

    # Announced far over the limit: refused before any byte is read.
    r = hall.raw(b'POST /api/media?id=m9&ext=.mp4 HTTP/1.1\r\nHost: x\r\nContent-Length: 524288001\r\n\r\n',
                 half_close=False)
    assert r.startswith(b'HTTP/1.1 413') and r.endswith(b'{"error": "media"}')
    # A body cut short: 400, nothing left behind, the old file stays.
    r = hall.raw(b'POST /api/media?id=m1&ext=.gif HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n' + b'x' * 10)
    assert r.startswith(b'HTTP/1.1 400') and r.endswith(b'{"error": "short"}')
    assert sorted(os.listdir(media_dir(hall))) == ['m1.png']
    r = hall.post('/api/media?id=m1&ext=.png', b'x', {'Content-Length': 'many'})
    assert r.status == 400
    assert hall.get('/media/m1').body == b'png!'

    r = hall.post('/api/media?id=m1&delete=1')
    assert (r.status, r.json()) == (200, {'ok': True})
    assert os.listdir(media_dir(hall)) == []
    assert hall.get('/media/m1').status == 404
    assert hall.post('/api/media?id=m1&delete=1').json() == {'ok': True}


def test_who_may_upload_advertising(hall):
    far = '127.0.0.2'
    # No main computer chosen yet: any device may.
    assert upload(hall, 'm1', '.png', b'1', src=far).status == 200
    hall.set('meta', 'settings', {'adminId': 'dmain'})
    hall.set('grants', 'dsec', {'role': 'full'})
    hall.set('grants', 'dold', {'role': 'full', 'revoked': True})
    hall.set('grants', 'dtab', {'role': 'tablo-1', 'extra': ['full']})
    cases = [
        ({}, 403), (dev_headers('dtab'), 403), (dev_headers('dold'), 403),
        (dev_headers('dsec', key='f' * 32), 403),   # someone else's key
        (dev_headers('dmain', key=False), 403),      # a forged id without its key
        (dev_headers('dmain'), 200), (dev_headers('dsec'), 200),
    ]
    # Keys are bound on a device's first request.
    for dev in ('dmain', 'dsec', 'dtab', 'dold'):
        hall.get('/api/changes?since=0&boot=x', dev_headers(dev), src=far)
    for headers, status in cases:
        r = upload(hall, 'm2', '.png', b'2', headers=headers, src=far)
        assert r.status == status, headers
        r = hall.post('/api/media?id=m1&delete=1', headers=headers, src=far)
        assert r.status == status, headers
        if status == 403:
            assert r.json() == {'error': 'media'}
            assert os.path.exists(os.path.join(media_dir(hall), 'm1.png'))
        else:
            upload(hall, 'm1', '.png', b'1')
    assert upload(hall, 'm3', '.png', b'3').status == 200   # the server computer itself


def video_dir(h):
    return os.path.join(h.dir, 'arhiv', 'video', time.strftime('%Y-%m-%d'))


def video(h, name, body, **kw):
    return h.post('/api/video?' + urllib.parse.urlencode({'name': name}), body, **kw)


def test_video_names(hall):
    cases = [
        ('Ковёр1_Иванов-Петров.mp4', 'Ковёр1_Иванов-Петров.mp4'),
        ('Ковёр1_Иванов-Петров.mp4', 'Ковёр1_Иванов-Петров_2.mp4'),
        ('Ковёр1_Иванов-Петров.MP4', 'Ковёр1_Иванов-Петров_3.mp4'),
        ('схватка.mkv', 'схватка.webm'),
        ('без точки', 'без_точки.webm'),
        ('', 'bez_nazvaniya.webm'),
        ('../../../server.py', '......server.webm'),
        ('..', '..webm'),
        ('/etc/passwd.mp4', 'etcpasswd.mp4'),
        ('C:\\Users\\x.mp4', 'CUsersx.mp4'),
        ('nul.mp4', '_nul.mp4'),
        ('Com1.a.mp4', '_Com1.a.mp4'),
        ('a' * 200 + '.mp4', 'a' * 120 + '.mp4'),
    ]
    for n, (name, stored) in enumerate(cases):
        body = ('video %d' % n).encode()
        r = video(hall, name, body)
        assert r.status == 200, name
        assert r.json() == {'ok': True, 'file': os.path.join('arhiv', 'video', time.strftime('%Y-%m-%d'), stored)}
        with open(os.path.join(video_dir(hall), stored), 'rb') as f:
            assert f.read() == body, name
        assert os.stat(os.path.join(video_dir(hall), stored)).st_mode & 0o777 == 0o644
    assert sorted(os.listdir(video_dir(hall))) == sorted(s for _, s in cases)
    assert sorted(os.listdir(hall.dir)) == sorted(['arhiv', 'console.txt', 'index.html', 'server.py', 'sertifikat'])
    assert os.listdir(os.path.dirname(hall.dir)) == [os.path.basename(hall.dir)]
    assert sorted(os.listdir(os.path.join(hall.dir, 'arhiv'))) == ['sorevnovaniya', 'video']


def test_uploads_of_one_name_at_once_keep_every_video(hall):
    bodies = [('take %d ' % i).encode() * 50000 for i in range(6)]
    replies = [None] * len(bodies)

    def send(i):
        replies[i] = video(hall, 'Ковёр2.webm', bodies[i])

    threads = [threading.Thread(target=send, args=(i,)) for i in range(len(bodies))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    files = [r.json()['file'] for r in replies]
    assert len(set(files)) == len(bodies)
    for f, body in zip(files, bodies):
        with open(os.path.join(hall.dir, f), 'rb') as fh:
            assert fh.read() == body
    assert sorted(os.listdir(video_dir(hall))) == sorted(
        ['Ковёр2.webm'] + ['Ковёр2_%d.webm' % i for i in range(2, 7)])


def test_video_refusals(hall):
    far = hall.post('/api/video?name=a.mp4', b'data', src='127.0.0.2')
    assert (far.status, far.json(), far.headers['Connection']) == (403, {'error': 'video'}, 'close')
    far = hall.post('/api/video?name=a.mp4', b'', src='127.0.0.2')   # refused before the length
    assert (far.status, far.json()) == (403, {'error': 'video'})
    empty = hall.post('/api/video?name=a.mp4', b'')
    assert (empty.status, empty.json()) == (413, {'error': 'video'})
    r = hall.raw(b'POST /api/video?name=a.mp4 HTTP/1.1\r\nHost: x\r\nContent-Length: 2147483649\r\n\r\n',
                 half_close=False)
    assert r.startswith(b'HTTP/1.1 413')
    r = hall.raw(b'POST /api/video?name=a.mp4 HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nshort')
    assert r.startswith(b'HTTP/1.1 400') and r.endswith(b'{"error": "short"}')
    assert os.listdir(video_dir(hall)) == []
    assert hall.get('/api/ping').status == 200


def test_cleaner_removes_videos_older_than_seven_days(make_hall):
    h = make_hall(start=False)
    root = os.path.join(h.dir, 'arhiv', 'video')
    old = time.time() - 7 * 86400 - 600
    young = time.time() - 6 * 86400
    layout = {
        '2026-01-01/old.webm': old,
        '2026-01-02/old.mp4': old,
        '2026-01-02/young.mp4': young,
        '2026-01-03/.left-over.part': old,
        '2026-01-04/deep/old.webm': old,
        'loose.webm': old,
    }
    for rel, mtime in layout.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(b'v')
        os.utime(path, (mtime, mtime))
    os.makedirs(os.path.join(root, '2026-01-05'))   # already empty: removed too
    h.start()

    def state():
        found = []
        for top, dirs, names in os.walk(root):
            found += [os.path.relpath(os.path.join(top, n), root) + '/' for n in dirs]
            found += [os.path.relpath(os.path.join(top, n), root) for n in names]
        return sorted(found)

    expected = ['2026-01-02/', '2026-01-02/young.mp4', '2026-01-04/', '2026-01-04/deep/']
    assert wait_for(lambda: state() == expected, timeout=10), state()


def test_disk_failures_are_reported_and_answered(hall):
    # A plain file where the folder belongs: every write into it fails.
    for folder in ('reklama', os.path.join('arhiv', 'video')):
        with open(os.path.join(hall.dir, folder), 'wb') as f:
            f.write(b'not a folder')
    cases = [
        (lambda: upload(hall, 'm1', '.png', b'png!'), 'media', 'Не удалось сохранить файл рекламы: '),
        (lambda: video(hall, 'a.mp4', b'video'), 'video', 'Не удалось сохранить видео: '),
    ]
    for send, what, message in cases:
        r = send()
        assert (r.status, r.json()) == (500, {'error': 'disk'}), what
        assert wait_for(lambda: message in hall.output()), what
    assert hall.get('/api/ping').status == 200


def test_an_upload_cut_off_by_the_sender_is_short_not_a_disk_fault(hall):
    upload(hall, 'm1', '.png', b'png!')
    for head in (b'POST /api/media?id=m1&ext=.gif HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n',
                 b'POST /api/video?name=cut.mp4 HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n'):
        s = socket.create_connection(('127.0.0.1', hall.port))
        s.sendall(head + b'x' * 1000)
        time.sleep(0.3)
        # Closing with unsent data discarded resets the connection.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
        s.close()
    time.sleep(0.5)
    assert hall.get('/api/ping').status == 200
    assert 'Не удалось' not in hall.output()
    assert sorted(os.listdir(media_dir(hall))) == ['m1.png']
    assert os.listdir(video_dir(hall)) == []
