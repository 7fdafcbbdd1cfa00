"""The kit's own small files as they are carried: their byte forms, the user
guide's outline, the icon as other programs read it, and the launch scripts
run by real interpreters (bash; wine's cmd.exe with stand-ins for the Windows
programs the batch files call)."""
import codecs
import fcntl
import os
import pty
import re
import select
import shutil
import stat
import struct
import subprocess
import sys
import termios
import time
from pathlib import Path

import pytest

KIT = Path(__file__).resolve().parents[1]
ROOT = KIT.parent

BATCH_FILES = ['start.bat', 'razreshit-v-brandmauere.bat']
CRLF_FILES = BATCH_FILES + ['README.txt', 'LICENZIYA.txt']
CARRIED = ['LICENZIYA.txt', 'README.txt', 'index.html', 'razreshit-v-brandmauere.bat',
           'server.py', 'shablon-zayavki.xlsx', 'start.bat', 'start.command']

GUIDE_TITLE = 'Тавлора — работа в своей сети (в зале)'
GUIDE_SECTIONS = [
    'ЧТО В ПАПКЕ',
    'ЧТО НУЖНО',
    'ПЕРВЫЙ ЗАПУСК',
    'ПОДГОТОВКА ТУРНИРА (вкладка «Турнир»)',
    'ПОДКЛЮЧЕНИЕ УСТРОЙСТВ (вкладка «Подключение устройств»)',
    'НЕСКОЛЬКО ОКОН НА ОДНОМ УСТРОЙСТВЕ',
    'ДЕНЬ ТУРНИРА',
    'ОТЧЁТ (вкладка «Отчёт»)',
    'СУДЕЙСКАЯ ЗАПИСКА (пульт ковра)',
    'ВИДЕОЗАПИСЬ СХВАТОК (пульт ковра)',
    'ПЕЧАТЬ (вкладка «Печать»)',
    'РЕКЛАМА (вкладка «Реклама»)',
    'ВО ВРЕМЯ ТУРНИРА',
    'ЕСЛИ ТЕЛЕФОН НЕ ОТКРЫВАЕТ ССЫЛКУ',
    'ДАННЫЕ И НОВЫЙ ТУРНИР',
    'БЕЗОПАСНОСТЬ',
]
GUIDE_CREDIT = 'Программа «Тавлора». Разработчик — Квендарь.'

READY = ('Готово: устройства в сети Wi-Fi теперь могут подключаться к серверу на портах '
         '8082 и 8445 (защищённый адрес пультов ковров для видеозаписи).')
NO_RIGHTS = 'Нет прав администратора: правило брандмауэра не добавлено.'
NETSH_FAILED = 'Правило брандмауэра не добавлено'
NO_PYTHON = 'Python не найден. Установите Python 3 с сайта python.org'
RULE_CALLS = [
    'advfirewall firewall delete rule name="Тармелия"',
    'advfirewall firewall delete rule name="Тавлора"',
    'advfirewall firewall add rule name="Тавлора" dir=in action=allow protocol=TCP '
    'localport=8082,8445 profile=any',
]


# ---------------------------------------------------------------- byte forms

@pytest.mark.parametrize('name', CRLF_FILES)
def test_texts_are_utf8_with_crlf_and_no_bom(name):
    data = (KIT / name).read_bytes()
    assert not data.startswith(codecs.BOM_UTF8)
    data.decode('utf-8')  # strict: a stray byte fails here
    assert data.endswith(b'\r\n'), 'the last line ends with its line break'
    assert b'\r' not in data.replace(b'\r\n', b''), 'a CR without LF'
    assert b'\n' not in data.replace(b'\r\n', b''), 'an LF without CR'


@pytest.mark.parametrize('name', BATCH_FILES)
def test_batch_files_switch_to_utf8_before_any_non_ascii_line(name):
    lines = (KIT / name).read_bytes().split(b'\r\n')
    assert lines[:2] == [b'@echo off', b'chcp 65001 >nul']
    # cmd reads each line in the code page in force at that moment.
    assert all(b < 0x80 for b in lines[0] + lines[1])


def test_start_command_is_an_executable_bash_script_with_lf():
    data = (KIT / 'start.command').read_bytes()
    assert data == b'#!/bin/bash\ncd "$(dirname "$0")"\npython3 server.py\n'
    assert os.stat(KIT / 'start.command').st_mode & stat.S_IXUSR
    assert subprocess.run(['bash', '-n', str(KIT / 'start.command')]).returncode == 0


def test_start_command_runs_the_server_from_its_own_folder(tmp_path):
    kit = tmp_path / 'сеть зала с пробелами'
    fake = tmp_path / 'bin'
    kit.mkdir()
    fake.mkdir()
    shutil.copy2(KIT / 'start.command', kit)
    record = tmp_path / 'ran.txt'
    (fake / 'python3').write_text(f'#!/bin/sh\necho "$PWD|$*" > "{record}"\n')
    (fake / 'python3').chmod(0o755)
    env = dict(os.environ, PATH=f'{fake}:/usr/bin:/bin')
    subprocess.run([str(kit / 'start.command')], cwd=tmp_path, env=env, check=True, timeout=30)
    assert record.read_text() == f'{kit}|server.py\n'


# ---------------------------------------------------------------- user guide

def test_guide_has_title_sixteen_sections_in_order_and_credit_line():
    text = (KIT / 'README.txt').read_bytes().decode('utf-8')
    lines = text.split('\r\n')
    assert lines[0] == GUIDE_TITLE
    # A heading is a line underlined by hyphens of its own length.
    headings = [lines[i - 1] for i in range(1, len(lines))
                if re.fullmatch(r'-{3,}', lines[i]) and len(lines[i]) == len(lines[i - 1])]
    assert headings == GUIDE_SECTIONS
    assert lines[-2:] == [GUIDE_CREDIT, '']


def test_guide_names_every_carried_file_in_its_first_section():
    text = (KIT / 'README.txt').read_bytes().decode('utf-8')
    first = text.split(GUIDE_SECTIONS[0], 1)[1].split(GUIDE_SECTIONS[1], 1)[0]
    missing = [f for f in CARRIED + ['turnir-data.json', 'arhiv'] if f not in first]
    assert not missing


# ---------------------------------------------------------------- icon

SIZES = [16, 24, 32, 48, 64, 128, 256]


@pytest.fixture(scope='module')
def icon(tmp_path_factory):
    out = tmp_path_factory.mktemp('icon') / 'app.ico'
    subprocess.run([sys.executable, str(KIT / 'icon' / 'make_icon.py'), str(out)],
                   check=True, timeout=120)
    return out


def test_icon_is_the_same_bytes_on_every_run(icon, tmp_path):
    again = tmp_path / 'again.ico'
    subprocess.run([sys.executable, str(KIT / 'icon' / 'make_icon.py'), str(again)],
                   check=True, timeout=120)
    assert again.read_bytes() == icon.read_bytes()


def test_icon_holds_seven_32_bit_png_images_as_icotool_reads_them(icon):
    if not shutil.which('icotool'):
        pytest.skip('icotool (icoutils) is not installed')
    listing = subprocess.run(['icotool', '-l', str(icon)], capture_output=True, text=True,
                             check=True).stdout
    found = [(int(w), int(h), int(d)) for w, h, d in
             re.findall(r'--width=(\d+) --height=(\d+) --bit-depth=(\d+)', listing)]
    assert found == [(s, s, 32) for s in SIZES]
    # Windows takes an image as PNG by its signature; each directory entry must
    # point at one.
    data = icon.read_bytes()
    count = struct.unpack_from('<HHH', data)[2]
    for k in range(count):
        size, offset = struct.unpack_from('<II', data, 6 + 16 * k + 8)
        assert data[offset:offset + 8] == b'\x89PNG\r\n\x1a\n'
        assert offset + size <= len(data)


# Points of the picture as fractions of the side, and what must be there.
PICTURE = [
    ((0.01, 0.01), 'clear'),   # the rounded corner
    ((0.50, 0.04), 'navy'),    # the square above the ring
    ((0.96, 0.50), 'navy'),
    ((0.17, 0.50), 'red'),     # left half of the ring
    ((0.48, 0.16), 'red'),     # top of the ring, just left of the split
    ((0.83, 0.50), 'blue'),    # right half of the ring
    ((0.52, 0.84), 'blue'),
    ((0.50, 0.50), 'white'),   # the centre
    ((0.40, 0.45), 'white'),
]


def _kind(rgba):
    r, g, b, a = rgba
    if a == 0:
        return 'clear'
    if a < 250:
        return 'edge'
    if min(r, g, b) > 235:
        return 'white'
    if r > 150 and g < 80 and b < 80:
        return 'red'
    if b > 150 and r < 60 and g < 100:
        return 'blue'
    if max(r, g, b) < 90 and b > r:
        return 'navy'
    return 'other'


def test_icon_images_decode_and_show_the_picture(icon, tmp_path):
    Image = pytest.importorskip('PIL.Image')
    if not shutil.which('icotool'):
        pytest.skip('icotool (icoutils) is not installed')
    subprocess.run(['icotool', '-x', '-o', str(tmp_path), str(icon)], check=True)
    pngs = sorted(tmp_path.glob('*.png'), key=lambda p: int(re.search(r'_(\d+)x', p.name)[1]))
    assert len(pngs) == len(SIZES)
    for path, size in zip(pngs, SIZES):
        img = Image.open(path)
        assert (img.format, img.mode, img.size) == ('PNG', 'RGBA', (size, size))
        if size < 32:
            continue  # too few pixels for the finer points
        for (fx, fy), want in PICTURE:
            got = _kind(img.getpixel((int(fx * size), int(fy * size))))
            assert got == want, f'{size}px at {fx},{fy}: {got}, expected {want}'
    ico = Image.open(icon)
    assert sorted(ico.ico.sizes()) == [(s, s) for s in SIZES]


# ---------------------------------------------------------------- batch files in wine

def _win(path):
    return 'Z:' + str(path).replace('/', '\\')


def _unmangle(text):
    """wine's cmd reads a batch file in the OEM code page whatever chcp says,
    so UTF-8 bytes arrive as code page 437 characters; this undoes that."""
    try:
        return text.encode('cp437').decode('utf-8')
    except (UnicodeEncodeError, UnicodeDecodeError):
        return text


class Wine:
    """A fresh wine prefix under build/ with the compiled stand-in programs."""

    def __init__(self, home):
        self.home = home
        self.env = dict(os.environ, WINEPREFIX=str(home / 'prefix'), WINEDEBUG='-all',
                        WINEDLLOVERRIDES='mscoree,mshtml=', LC_ALL='C.UTF-8')
        self.env.pop('DISPLAY', None)
        self.stub = home / 'winstub.exe'
        subprocess.run(['x86_64-w64-mingw32-gcc', '-municode', '-O1', '-o', str(self.stub),
                        str(KIT / 'tests' / 'winstub.c')], check=True, timeout=120)
        subprocess.run(['wine', 'cmd', '/c', 'exit'], env=self.env, timeout=300,
                       stdin=subprocess.DEVNULL, capture_output=True)

    def stop(self):
        subprocess.run(['wineserver', '-k'], env=self.env, timeout=60, capture_output=True)

    def run(self, batch, work, programs, env=None, timeout=90):
        """Runs a batch file in wine's cmd.exe on a terminal (wine applies the
        console code page only there) with the stand-ins named in programs first
        on PATH; every key prompt is answered. Returns the exit status, the
        console text and the stand-ins' calls as (program, arguments, folder)."""
        stubs = work / 'stubs'
        stubs.mkdir()
        for name in programs:
            shutil.copy(self.stub, stubs / f'{name}.exe')
        log = work / 'calls.txt'
        wrap = work / 'wrap.bat'
        wrap.write_bytes(b'@echo off\r\nset "PATH=%STUBS%;%PATH%"\r\n'
                         b'call "%TARGET%"\r\nexit /b %errorlevel%\r\n')
        run_env = dict(self.env, STUBS=_win(stubs), TARGET=_win(batch), STUB_LOG=_win(log),
                       **(env or {}))
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 50, 400, 0, 0))
        proc = subprocess.Popen(['wine', 'cmd', '/c', _win(wrap)], cwd=work, env=run_env,
                                stdin=slave, stdout=slave, stderr=slave, close_fds=True)
        os.close(slave)
        out, answered, end = b'', 0, time.monotonic() + timeout
        try:
            while time.monotonic() < end:
                ready, _, _ = select.select([master], [], [], 0.2)
                if not ready:
                    if proc.poll() is not None:
                        break
                    continue
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
                while out.count(b'any key') > answered:
                    answered += 1
                    os.write(master, b'\r')
            else:
                proc.kill()
                pytest.fail(f'{batch.name} did not end within {timeout} s:\n{out!r}')
        finally:
            os.close(master)
        rc = proc.wait(timeout=30)
        text = out.decode('utf-8', 'replace').replace('\r', '')
        title = re.findall(r'\x1b\]0;([^\x07]*)\x07', text)
        text = _unmangle(re.sub(r'\x1b(\][^\x07]*\x07|\[[0-9;?]*[A-Za-z])', '', text))
        calls = []
        if log.exists():
            for line in log.read_text('utf-8').splitlines():
                name, args, folder = line.split('|')
                calls.append((name, _unmangle(args), folder))
        return rc, text, calls, [_unmangle(t) for t in title]


@pytest.fixture(scope='module')
def wine():
    missing = [t for t in ('wine', 'wineserver', 'x86_64-w64-mingw32-gcc') if not shutil.which(t)]
    if missing:
        pytest.skip('needs ' + ', '.join(missing) + ' to run the batch files in cmd.exe')
    home = ROOT / 'build' / 'kit-files-wine'
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(parents=True)
    w = Wine(home)
    yield w
    w.stop()


@pytest.fixture
def work(wine, request):
    d = wine.home / re.sub(r'\W+', '-', request.node.name)
    d.mkdir()
    return d


# A folder name with an apostrophe, brackets and Cyrillic, as a user's
# profile or a chosen installation folder may have.
ODD_FOLDER = "O'Brien (x86) папка"


@pytest.mark.parametrize('env, status, calls, says', [
    # Already an administrator: the rule is replaced, nothing is elevated.
    ({'STUB_ADMIN': '1'}, 0,
     ['net'] + ['netsh'] * 3, READY),
    # Ordinary user: one consent prompt, the elevated copy adds the rule.
    ({}, 0,
     ['net', 'powershell', 'net'] + ['netsh'] * 3, READY),
    # Rights never confirmed (net session keeps failing even elevated): the
    # elevated copy says so instead of asking again.
    ({'STUB_NET_BROKEN': '1'}, 0,
     ['net', 'powershell', 'net'], NO_RIGHTS),
    # The consent prompt refused.
    ({'STUB_UAC': 'no'}, 1,
     ['net', 'powershell'], NO_RIGHTS),
    # netsh refuses the rule: no "ready" message.
    ({'STUB_ADMIN': '1', 'STUB_NETSH_RC': '1'}, 1,
     ['net'] + ['netsh'] * 3, NETSH_FAILED),
], ids=['admin', 'elevates-once', 'no-rights-after-elevation', 'consent-refused',
        'netsh-fails'])
def test_firewall_batch_file(wine, work, env, status, calls, says):
    folder = work / ODD_FOLDER
    folder.mkdir()
    batch = folder / 'razreshit-v-brandmauere.bat'
    shutil.copy(KIT / batch.name, batch)
    rc, text, made, _ = wine.run(batch, work, ['net', 'netsh', 'powershell'], env)
    assert [c[0] for c in made] == calls, text
    assert rc == status, text
    assert says in text
    if says != READY:
        assert READY not in text
    netsh = [c[1].strip() for c in made if c[0] == 'netsh']
    if netsh:
        assert netsh == RULE_CALLS
    for name, args, _ in made:
        if name == 'powershell':
            assert "-ArgumentList 'elevated'" in args and '-Verb RunAs' in args


@pytest.mark.parametrize('programs, runs', [
    (['where', 'py', 'python'], 'py'),
    (['where', 'python'], 'python'),
    (['where'], None),
], ids=['py-launcher', 'python-only', 'no-python'])
def test_generic_launcher(wine, work, programs, runs):
    folder = work / 'Тавлора кит'
    folder.mkdir()
    batch = folder / 'start.bat'
    shutil.copy(KIT / 'start.bat', batch)
    rc, text, made, title = wine.run(batch, work, programs)
    assert title == ['Тавлора - сервер зала']
    started = [(name, args, folder_) for name, args, folder_ in made if name != 'where']
    if runs:
        # The server runs in the launcher's own folder, not where it was started from.
        assert started == [(runs, 'server.py', _win(folder))], text
        assert NO_PYTHON not in text
    else:
        assert started == []
        assert NO_PYTHON in text and '«Add Python to PATH»' in text
