"""The tournament history: one file per entry in arhiv/sorevnovaniya, the
folder being the master copy at every start."""

import json
import os
import time


def folder(h):
    return os.path.join(h.dir, 'arhiv', 'sorevnovaniya')


def listing(h):
    return sorted(os.listdir(folder(h)))


def body_of(h, name):
    with open(os.path.join(folder(h), name), 'rb') as f:
        return f.read()


def copy(title):
    return {'settings': {'name': title, 'sport': 'judo'},
            'athletes': {'p1': {'fio': 'Иванов Иван'}},
            'cats': {'c1': {'w': '-60'}}}


def entry(doc_id, name, date, **extra):
    doc = {'name': name, 'date': date, 'place': 'Казань', 'sport': 'judo', 'n': 1,
           'cats': 1, 'bouts': 0, 'id': doc_id, 'savedAt': 1760000000000}
    doc.update(extra)
    doc['data'] = copy(name)
    return doc


def test_entry_files_are_written_renamed_and_deleted(hall):
    doc = entry('a1b2c3', 'Первенство  города / 2026', '2026-05-14')
    assert hall.set('archive', 'a1b2c3', doc).status == 200
    name = '2026-05-14_Первенство_города_2026_a1b2c3.json'
    assert listing(hall) == [name]
    # The copy file's members, then the summary; one line, ", " and ": ".
    summary = {k: v for k, v in doc.items() if k != 'data'}
    expected = dict(doc['data'], _archive=summary)
    raw = body_of(hall, name)
    assert raw == json.dumps(expected, ensure_ascii=False).encode('utf-8')
    assert list(json.loads(raw)) == ['settings', 'athletes', 'cats', '_archive']
    assert not raw.endswith(b'\n') and 'Первенство'.encode() in raw
    assert os.stat(os.path.join(folder(hall), name)).st_mode & 0o777 == 0o644

    renamed = dict(doc, name='Кубок')
    hall.set('archive', 'a1b2c3', renamed)
    assert listing(hall) == ['2026-05-14_Кубок_a1b2c3.json']

    today = time.strftime('%Y-%m-%d')
    for changes, file_name in [({'date': ''}, today + '_Кубок_a1b2c3.json'),
                               ({'name': '', 'date': '2026-05-14'}, '2026-05-14_bez_nazvaniya_a1b2c3.json'),
                               ({'name': ' \t ', 'date': None}, today + '_bez_nazvaniya_a1b2c3.json'),
                               ({'name': 'a' * 80, 'date': '2026-05-14T10:00'}, '2026-05-14T1_' + 'a' * 60 + '_a1b2c3.json')]:
        hall.set('archive', 'a1b2c3', dict(renamed, **changes))
        assert listing(hall) == [file_name]

    hall.set('archive', 'zz9', entry('zz9', 'Другой', '2026-01-01'))
    assert hall.set('archive', 'a1b2c3', None).status == 200
    assert listing(hall) == ['2026-01-01_Другой_zz9.json']
    assert list(hall.full()['full']['archive']) == ['zz9']


def test_names_from_outside_stay_in_the_folder(hall):
    items = [
        ('archive', 'a1', entry('a1', '../../../escaped', '../..')),
        ('archive', 'a2', entry('a2', 'C:\\Windows\\x:y*?"<>|\x01', '2026/05/14')),
        # Ids that could match another entry's file or name a hidden stream.
        ('archive', 'x_a1', entry('x_a1', 'Чужой', '2026-05-14')),
        ('archive', 'a2:s', entry('a2:s', 'Поток', '2026-05-14')),
    ]
    reply = hall.setm(items).json()
    assert reply['denied'] == ['archive/x_a1', 'archive/a2:s']
    assert listing(hall) == ['...._......escaped_a1.json', '20260514_CWindowsxy_a2.json']
    assert os.listdir(os.path.dirname(hall.dir)) == [os.path.basename(hall.dir)]
    for top, _dirs, names in os.walk(hall.dir):
        for name in names:
            if name.endswith('.json'):
                assert top == folder(hall) or name.startswith('turnir-data'), (top, name)
    hall.set('archive', 'a1', None)
    assert listing(hall) == ['20260514_CWindowsxy_a2.json']


def write_json(path, obj):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(obj if isinstance(obj, str) else json.dumps(obj, ensure_ascii=False))


def test_folder_is_loaded_at_start(make_hall):
    h = make_hall(start=False)
    os.makedirs(folder(h))
    data = copy('Принесённый')
    dropped = [
        # No summary: the id is the end of the file name, extra members stay out.
        ('2025-01-02_Кубок_x9.json', dict(data, extra={'x': 1})),
        # The summary's id wins over the file name.
        ('2025-03-01_Турнир_zz.json', dict(data, _archive={'id': 'k7', 'name': 'Турнир', 'n': 5})),
        # Two files of one id: the later name wins.
        ('2025-04-01_A_dup.json', dict(copy('первый'))),
        ('2025-05-01_B_dup.json', dict(copy('второй'), athletes=None)),
        ('2025-06-01_без-спортсменов_s1.json', {'settings': {'name': 'только'}}),
        # Skipped: no settings, empty settings, damaged, foreign shapes, bad ids.
        ('2025-01-03_nosettings_n1.json', {'athletes': {}, 'cats': {}}),
        ('2025-01-04_empty_n2.json', dict(data, settings={})),
        ('2025-01-05_broken_n3.json', '{"settings": {"a": 1'),
        ('2025-01-06_list_n4.json', [data]),
        ('2025-01-07_summary_n5.json', dict(data, _archive='text')),
        ('2025-01-08_colon_a:b.json', data),
        ('2025-01-09_badid_n6.json', dict(data, _archive={'id': 'x y'})),
        ('notes.txt', data),
    ]
    for name, body in dropped:
        write_json(os.path.join(folder(h), name), body)
    with open(os.path.join(folder(h), '2025-01-10_bin_n7.json'), 'wb') as f:
        f.write(b'\xff\xfe{}')
    # An entry only in the data file: the folder wins.
    write_json(h.data, {'archive': {'gone': entry('gone', 'Удалённый', '2024-01-01')}})
    h.start()

    archive = h.full()['full']['archive']
    assert archive == {
        'x9': {'id': 'x9', 'data': data},
        'k7': {'id': 'k7', 'name': 'Турнир', 'n': 5, 'data': data},
        'dup': {'id': 'dup', 'data': {'settings': copy('второй')['settings'], 'athletes': {},
                                      'cats': copy('второй')['cats']}},
        's1': {'id': 's1', 'data': {'settings': {'name': 'только'}, 'athletes': {}, 'cats': {}}},
    }
    assert list(archive['k7']) == ['id', 'name', 'n', 'data']
    # The loaded entry is written back under its own file when the page saves it.
    h.set('archive', 'x9', dict(archive['x9'], name='Кубок', date='2025-01-02'))
    assert [n for n in listing(h) if n.endswith('_x9.json')] == ['2025-01-02_Кубок_x9.json']
    assert json.loads(body_of(h, '2025-01-02_Кубок_x9.json')) == dict(data, _archive={
        'id': 'x9', 'name': 'Кубок', 'date': '2025-01-02'})


def test_first_start_moves_the_data_file_history_into_the_folder(make_hall):
    h = make_hall(start=False)
    entries = {'a1': entry('a1', 'Первый', '2025-02-01'), 'b2': entry('b2', 'Второй', '')}
    write_json(h.data, {'meta': {}, 'archive': entries})
    h.start()
    today = time.strftime('%Y-%m-%d')
    assert listing(h) == sorted(['2025-02-01_Первый_a1.json', today + '_Второй_b2.json'])
    assert h.full()['full']['archive'] == {'a1': entries['a1'], 'b2': entries['b2']}

    # Only once: a later start that finds the folder keeps what it holds.
    os.remove(os.path.join(folder(h), '2025-02-01_Первый_a1.json'))
    h.restart()
    assert list(h.full()['full']['archive']) == ['b2']


def test_first_start_with_no_history_creates_an_empty_folder(make_hall):
    h = make_hall()
    assert listing(h) == []
    assert h.full()['full']['archive'] == {}


def test_archive_writes_follow_the_access_rules(hall):
    settings = {'name': 'Турнир', 'adminId': 'dmain'}
    assert hall.set('meta', 'settings', settings).status == 200
    hall.set('grants', 'dsec', {'role': 'full'})
    hall.set('grants', 'dtab', {'role': 'tablo-1'})
    doc = entry('q1', 'Доступ', '2026-02-02')
    assert hall.set('archive', 'q1', doc, dev='dtab', src='127.0.0.2').status == 403
    assert listing(hall) == []
    assert hall.set('archive', 'q1', doc, dev='dsec', src='127.0.0.2').status == 200
    assert listing(hall) == ['2026-02-02_Доступ_q1.json']


def test_failed_history_write_is_reported_and_the_entry_kept(hall):
    os.rmdir(folder(hall))
    with open(folder(hall), 'wb') as f:
        f.write(b'not a folder')
    doc = entry('d1', 'Диск', '2026-03-03')
    assert hall.set('archive', 'd1', doc).status == 200
    assert 'Не удалось записать историю в папку arhiv: ' in hall.output()
    assert hall.full()['full']['archive'] == {'d1': doc}
