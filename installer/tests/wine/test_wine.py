"""The real installer under wine, from the first dialog to the installed folder."""
import os
import re
import shutil

import pytest

from winerun import HOME, ROOT, RUNS, WIN_HOME, Wine, host, wait_for, winpath

PAYLOAD = ROOT / "installer/payload/app"
ICON = ROOT / "build/app.ico"
DIR = WIN_HOME + "\\Tavlora-Kit"
PY315 = WIN_HOME + "\\AppData\\Local\\Programs\\Python\\Python315\\python.exe"
PYDIR = HOME / "AppData/Local/Programs/Python"
TEMP = HOME / "Temp"
CAPTION = "Установка — Тавлора"
BANNER = ("==============================================================\n"
          "  Установка: Тавлора\n"
          "  Разработчик: Квендарь, тел. +7 900 000-00-00\n"
          "==============================================================\n\n")
INSTALLING = "Устанавливаю Python 3.15.2 (несколько минут, окно установки Python закроется само)…\n"
CONFIRM = ("Будут установлены:\n\n• программа «Тавлора»;\n• сеть зала (сервер для пультов, табло и "
           "видеозаписи по Wi-Fi);\n• Python 3.15.2 — если на компьютере его ещё нет.\n\nПродолжить?")
FIREWALL = ("Разрешить телефонам и планшетам подключаться к серверу зала по Wi-Fi?\n\nWindows попросит "
            "права администратора, чтобы открыть порты 8082 и 8445 в брандмауэре.\nЕсли сеть зала не "
            "нужна — нажмите «Нет».")
FINAL = ("Установка завершена.\n\nНа рабочем столе:\n• «Тавлора — сеть зала» — сервер для пультов и "
         "табло;\n• «Тавлора — один компьютер» — программа в браузере.\n\nЗапустить сеть зала сейчас?")
PROLOGUE = "\ufeff$ErrorActionPreference='Stop'\n[Console]::OutputEncoding=[Text.Encoding]::UTF8\n"
SETUP_ARGS = ("/passive\nInstallAllUsers=0\nPrependPath=1\nInclude_launcher=1\nInstallLauncherAllUsers=0\n"
              "Include_test=0\nInclude_doc=0\nShortcuts=0\n")
SKIPPED = "  Пропущено. Позже можно запустить razreshit-v-brandmauere.bat из папки программы.\n"


def folder_text(d):
    return ("Программа будет установлена в папку:\n\n" + d + "\n\nТам же хранятся данные соревнований."
            "\n\nДа — установить сюда.\nНет — выбрать другую папку.")


def start_bat(py):
    return ("@echo off\r\nchcp 65001 >nul\r\ncd /d \"%~dp0\"\r\ntitle Тавлора - сервер зала\r\n"
            f"set \"PY={py}\"\r\nif exist \"%PY%\" goto run\r\nset \"PY=\"\r\n"
            "for /f \"delims=\" %%i in ('where py 2^>nul') do if not defined PY set \"PY=%%i\"\r\n"
            "if defined PY goto run\r\n"
            "for /f \"delims=\" %%i in ('where python 2^>nul') do if not defined PY set \"PY=%%i\"\r\n"
            "if defined PY goto run\r\necho Python не найден. Запустите установку программы ещё раз.\r\n"
            "pause\r\nexit /b\r\n:run\r\n\"%PY%\" server.py\r\npause\r\n").encode()


UDALIT_BAT = (
    "@echo off\r\nchcp 65001 >nul\r\necho Удаление программы «Тавлора».\r\n"
    "echo Данные соревнований (turnir-data.json, папка arhiv) останутся в папке:\r\n"
    "for %%i in (\"%~dp0\") do echo %%~i\r\n"
    "choice /c 10 /n /m \"Удалить программу? 1 - да, 0 - нет: \"\r\nif errorlevel 2 exit /b\r\n"
    "powershell -NoProfile -ExecutionPolicy Bypass -File \"%~dp0udalit.ps1\"\r\n"
    "del /q \"%~dp0index.html\" \"%~dp0server.py\" \"%~dp0start.bat\" \"%~dp0razreshit-v-brandmauere.bat\" "
    "\"%~dp0README.txt\" \"%~dp0LICENZIYA.txt\" \"%~dp0shablon-zayavki.xlsx\" \"%~dp0app.ico\" 2>nul\r\n"
    "echo Программа удалена.\r\npause\r\ndel \"%~dp0udalit.ps1\" 2>nul & del \"%~f0\"\r\n").encode()
UDALIT_PS1 = (
    "\ufeff$d=[Environment]::GetFolderPath('Desktop'); $s=Join-Path ([Environment]::GetFolderPath('Programs')) 'Тавлора'\n"
    "Remove-Item -LiteralPath (Join-Path $d 'Тавлора — сеть зала.lnk') -ErrorAction SilentlyContinue\n"
    "Remove-Item -LiteralPath (Join-Path $d 'Тавлора — один компьютер.lnk') -ErrorAction SilentlyContinue\n"
    "Remove-Item -LiteralPath $s -Recurse -ErrorAction SilentlyContinue\n"
    "Remove-Item -Path 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavlora' -Recurse "
    "-ErrorAction SilentlyContinue\n").encode()


def shortcuts_script(d):
    q = "'" + d.replace("'", "''")
    key = "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavlora'"
    return (PROLOGUE +
            "$w=New-Object -ComObject WScript.Shell\n"
            "$dirs=@([Environment]::GetFolderPath('Desktop'), (Join-Path ([Environment]::GetFolderPath('Programs')) 'Тавлора'))\n"
            "New-Item -ItemType Directory -Force -Path $dirs[1] | Out-Null\n"
            "foreach($d in $dirs){\n"
            f" $l=$w.CreateShortcut((Join-Path $d 'Тавлора — сеть зала.lnk')); $l.TargetPath={q}\\start.bat'; "
            f"$l.WorkingDirectory={q}'; $l.IconLocation={q}\\app.ico'; "
            "$l.Description='Сервер зала: пульты, табло и записи по Wi-Fi'; $l.Save()\n"
            f" $l=$w.CreateShortcut((Join-Path $d 'Тавлора — один компьютер.lnk')); $l.TargetPath={q}\\index.html'; "
            f"$l.WorkingDirectory={q}'; $l.IconLocation={q}\\app.ico'; "
            "$l.Description='Программа в браузере на этом компьютере'; $l.Save()\n"
            "}\n"
            f"$l=$w.CreateShortcut((Join-Path $dirs[1] 'Папка программы и данных.lnk')); $l.TargetPath={q}'; $l.Save()\n"
            f"$l=$w.CreateShortcut((Join-Path $dirs[1] 'Удалить программу.lnk')); $l.TargetPath={q}\\udalit.bat'; "
            f"$l.WorkingDirectory={q}'; $l.Save()\n"
            f"$l=$w.CreateShortcut((Join-Path $dirs[1] 'Инструкция.lnk')); $l.TargetPath={q}\\README.txt'; $l.Save()\n"
            f"New-Item -Path {key} -Force | Out-Null\n"
            f"$p=@{{DisplayName='Тавлора';DisplayVersion='2026.12';Publisher='Квендарь';InstallLocation={q}';"
            f"DisplayIcon={q}\\app.ico';UninstallString='\"{d.replace(chr(39), chr(39) * 2)}\\udalit.bat\"';"
            "NoModify=1;NoRepair=1}\n"
            "foreach($k in $p.Keys){ $t = if($p[$k] -is [int]){'DWord'}else{'String'}; New-ItemProperty -Path "
            f"{key} -Name $k -Value $p[$k] -PropertyType $t -Force | Out-Null }}\n").encode()


def firewall_script(d):
    return (PROLOGUE + "Start-Process -FilePath 'cmd.exe' -ArgumentList ('/c \"\"' + "
            f"'{d}\\razreshit-v-brandmauere.bat' + '\"\"') -Verb RunAs -Wait").encode()


def kit_names():
    return sorted(p.name for p in PAYLOAD.iterdir())


def assert_installed(d, py):
    """The folder holds the carried files byte for byte, the icon and the three scripts."""
    folder = host(d)
    for name in kit_names():
        if name != "start.bat":
            assert (folder / name).read_bytes() == (PAYLOAD / name).read_bytes(), name
    assert (folder / "app.ico").read_bytes() == ICON.read_bytes()
    assert (folder / "start.bat").read_bytes() == start_bat(py)
    assert (folder / "udalit.bat").read_bytes() == UDALIT_BAT
    assert (folder / "udalit.ps1").read_bytes() == UDALIT_PS1
    assert (folder / "arhiv").is_dir()


def assert_ps_call(rec, n, script):
    args = (rec / f"ps-{n}.args").read_text()
    assert re.fullmatch(r".*\\powershell\.exe -NoProfile -ExecutionPolicy Bypass -File "
                        r"C:\\users\\root\\Temp\\tavlora-setup-[1-9][0-9]*\.ps1", args), args
    assert (rec / f"ps-{n}.ps1").read_bytes() == script


def no_python():
    shutil.rmtree(PYDIR, ignore_errors=True)


@pytest.fixture(scope="module")
def wine():
    w = Wine()
    w.start()
    yield w
    w.stop()


def test_declining_without_a_display(wine):
    # No display: the box cannot be shown, which counts as the negative answer.
    status, console, boxes, _ = wine.install("declined", [], display=False)
    assert (status, console, boxes) == (0, BANNER, [])
    assert not host(DIR).exists()


@pytest.mark.parametrize("setup_exit,installs,reason", [
    ("1602", "0", "Установка Python отменена. Без Python сеть зала не запустится."),
    ("0", "0", "Python не найден после установки. Установите его вручную с python.org "
               "(отметьте «Add Python to PATH») и запустите установку ещё раз."),
])
def test_python_setup_that_leaves_no_python_ends_the_run(wine, setup_exit, installs, reason):
    no_python()
    status, console, boxes, rec = wine.install(
        "nopython-" + setup_exit, ["ok", "yes", "ok"],
        extra={"TVL_SETUP_EXIT": setup_exit, "TVL_SETUP_INSTALL": installs})
    assert status == 1
    assert console == BANNER + "1. Python\n" + INSTALLING + f"\nОШИБКА: {reason}\n"
    assert boxes[2] == (CAPTION, reason + "\n\nУстановка не завершена.", "ok")
    assert (rec / "setup.args").read_text() == SETUP_ARGS
    # the unpacked copy is left behind when the run ends there
    copy = TEMP / "python-3.15.2-amd64.exe"
    assert copy.read_bytes() == (ROOT / "build/installer/test/python-standin.exe").read_bytes()
    copy.unlink()
    assert not host(DIR).exists()


def test_python_in_the_current_folder_is_not_taken(wine):
    # "." in the search path would reach the folder the installer was started from
    # (say, Downloads); a py.exe or python.exe lying there is not a candidate.
    no_python()
    here = RUNS / "started-from"
    here.mkdir(parents=True)
    for name in ("py.exe", "python.exe"):
        shutil.copyfile(ROOT / "build/installer/test/python-standin.exe", here / name)
    status, console, _, _ = wine.install(
        "cwd-python", ["ok", "yes", "ok"], cwd=here,
        extra={"WINEPATH": ".", "TVL_SETUP_INSTALL": "0"})
    assert status == 1
    assert console == (BANNER + "1. Python\n" + INSTALLING + "\nОШИБКА: Python не найден после установки. "
                       "Установите его вручную с python.org (отметьте «Add Python to PATH») и запустите "
                       "установку ещё раз.\n")
    (TEMP / "python-3.15.2-amd64.exe").unlink()


def test_full_run(wine):
    no_python()
    # answered from the keyboard: Enter takes each box's default button (OK, Yes)
    status, console, boxes, rec = wine.install("full", ["key:Return"] * 4)
    assert status == 0
    assert console == (BANNER + "1. Python\n" + INSTALLING + f"  Python установлен: {PY315}\n"
                       f"2. Программа и сеть зала → {DIR}\n  Файлы записаны.\n"
                       "3. Ярлыки на рабочем столе и в меню «Пуск»\n"
                       "4. Брандмауэр Windows\n  Правило брандмауэра добавлено.\n\nГотово.\n")
    assert boxes == [(CAPTION, CONFIRM, "ok,cancel"), (CAPTION, folder_text(DIR), "yes,no"),
                     (CAPTION, FIREWALL, "yes,no"), (CAPTION, FINAL, "yes,no")]
    assert (rec / "setup.args").read_text() == SETUP_ARGS
    assert (rec / "setup.start").read_text() == "shown"  # its own progress window shows
    assert not (TEMP / "python-3.15.2-amd64.exe").exists()
    assert sorted(p.name for p in host(DIR).iterdir()) == sorted(
        set(kit_names()) | {"app.ico", "arhiv", "udalit.bat", "udalit.ps1"})
    assert_installed(DIR, PY315)
    assert_ps_call(rec, 1, shortcuts_script(DIR))
    assert_ps_call(rec, 2, firewall_script(DIR))
    assert [(rec / f"ps-{n}.start").read_text() for n in (1, 2)] == ["hidden", "hidden"]
    assert not list(TEMP.glob("tavlora-setup-*"))
    # "Yes" in the final dialog started start.bat, which ran the server with the found Python
    assert wait_for(rec / "server.txt")
    assert (rec / "server.txt").read_text().splitlines() == [DIR, PY315, "server.py"]
    # the hall server's console waits at its pause; closing it frees start.bat for the next run
    wine.end_session()


def test_second_run_keeps_the_competition_data(wine):
    folder = host(DIR)
    data = {"turnir-data.json": '{"meta":{"settings":{"name":"Кубок"}}}'.encode(),
            "arhiv/sorevnovaniya/2026-12-01-kubok.json": b'{"settings":{}}',
            "arhiv/video/t1-m3.webm": bytes(range(256)) * 40}
    if not folder.exists():
        pytest.skip("needs the full run's installation")
    for name, b in data.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(b)
    (folder / "index.html").write_bytes(b"stale page")
    status, console, boxes, rec = wine.install("update", ["key:Return", "key:Return", "key:n", "key:n"])
    assert status == 0
    assert console == (BANNER + f"1. Python\n  Уже установлен: {PY315}\n"
                       f"2. Программа и сеть зала → {DIR}\n"
                       "  Программа обновлена. Данные соревнований сохранены.\n"
                       "3. Ярлыки на рабочем столе и в меню «Пуск»\n4. Брандмауэр Windows\n" + SKIPPED +
                       "\nГотово.\n")
    assert len(boxes) == 4
    for name, b in data.items():
        assert (folder / name).read_bytes() == b, name
    assert_installed(DIR, PY315)
    assert sorted(p.name for p in rec.glob("ps-*.ps1")) == ["ps-1.ps1"]  # shortcuts only
    assert not (rec / "server.txt").exists()


def test_browsed_folder_and_failures_that_are_only_notes(wine):
    no_python()
    chosen = "C:\\Турнир 'Весна'"
    d = chosen + "\\Tavlora-Kit"
    status, console, boxes, rec = wine.install(
        "browsed", ["ok", "no", "yes", "no"], extra={"TVL_SETUP_EXIT": "3010"},
        ps_replies={1: (0, chosen + "\r\n"),
                    2: (1, "stderr:New-Object : ошибка COM\r\n"),
                    3: (1, "Операция отменена пользователем.")})
    assert status == 0
    assert console == (BANNER + "1. Python\n" + INSTALLING +
                       "  Установщик Python завершился с сообщением: exit status 3010\n"
                       f"  Python установлен: {PY315}\n2. Программа и сеть зала → {d}\n  Файлы записаны.\n"
                       "3. Ярлыки на рабочем столе и в меню «Пуск»\n"
                       "  Ярлыки создать не удалось: exit status 1 New-Object : ошибка COM\n"
                       "4. Брандмауэр Windows\n"
                       "  Брандмауэр не настроен (отказ в правах администратора). Позже запустите "
                       "razreshit-v-brandmauere.bat из папки программы.\n\nГотово.\n")
    assert [b[1] for b in boxes] == [CONFIRM, folder_text(DIR), FIREWALL, FINAL]
    assert (rec / "ps-1.ps1").read_bytes().decode().startswith(PROLOGUE + "Add-Type -AssemblyName")
    assert_ps_call(rec, 2, shortcuts_script(d))
    assert_ps_call(rec, 3, firewall_script(d.replace("'", "''")))
    assert_installed(d, PY315)


def test_read_only_index_html_ends_the_run(wine):
    folder = host(DIR)
    if not folder.exists():
        pytest.skip("needs the full run's installation")
    page = folder / "index.html"
    page.write_bytes(b"locked")
    os.chmod(page, 0o444)
    for late in ["razreshit-v-brandmauere.bat", "server.py", "start.command"]:
        (folder / late).write_bytes(b"older")
    try:
        status, console, boxes, _ = wine.install("readonly", ["ok", "yes", "ok"])
    finally:
        os.chmod(page, 0o644)
    assert status == 1
    head = BANNER + f"1. Python\n  Уже установлен: {PY315}\n2. Программа и сеть зала → {DIR}\n"
    assert console.startswith(head + "\nОШИБКА: Не удалось записать файлы программы: ")
    reason = console[len(head) + len("\nОШИБКА: "):-1]
    assert f"{DIR}\\index.html" in reason
    assert boxes[-1] == (CAPTION, reason + "\n\nУстановка не завершена.", "ok")
    assert page.read_bytes() == b"locked"
    # files before it in the writing order were written, the ones after it were not
    assert (folder / "README.txt").read_bytes() == (PAYLOAD / "README.txt").read_bytes()
    for late in ["razreshit-v-brandmauere.bat", "server.py", "start.command"]:
        assert (folder / late).read_bytes() == b"older"


def test_generated_batch_files_in_cmd(wine):
    folder = host(DIR)
    if not (folder / "udalit.bat").exists():
        pytest.skip("needs an installation")
    rec = folder.parent / "batch-rec"
    rec.mkdir(exist_ok=True)
    extra = {"TVL_PY_RECORD": winpath(rec), "TVL_PS_RECORD": winpath(rec)}
    # start.bat runs server.py in its own folder with the Python it names
    wine.wine(["cmd", "/c", f"{DIR}\\start.bat"], extra=extra, input=b"\r\n")
    assert (rec / "server.txt").read_text().splitlines() == [DIR, PY315, "server.py"]
    # (its fallback to "where py" / "where python" cannot run here: wine's where.exe is a stub)
    # udalit.bat: wine's choice.exe does not read an answer (it returns 0 at once), so only
    # the going-on path can run here; the refusal path is pinned by the core tests' bytes.
    # "1" runs udalit.ps1 and leaves only the data and the macOS launcher
    (folder / "turnir-data.json").write_bytes(b"{}")
    # (wine's cmd re-encodes the Russian echo lines of a piped console, so the effects are checked)
    wine.wine(["cmd", "/c", f"{DIR}\\udalit.bat"], extra=extra, input=b"1\r\n\r\n")
    assert (rec / "ps-1.args").read_text().endswith(f"-File \"{DIR}\\udalit.ps1\"")
    assert (rec / "ps-1.ps1").read_bytes() == UDALIT_PS1
    left = sorted(p.name for p in folder.iterdir())
    assert left == ["arhiv", "start.command", "turnir-data.json"]


def test_uninstaller_shows_a_folder_with_an_ampersand_unbroken(wine):
    # The folder is the user's choice; an "&" in its name must not start a command.
    folder = host(WIN_HOME + "\\R&echo INJECTED")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "udalit.bat").write_bytes(UDALIT_BAT)
    rec = folder.parent / "amp-rec"
    rec.mkdir(exist_ok=True)
    r = wine.wine(["cmd", "/c", "udalit.bat"], cwd=folder,
                  extra={"TVL_PS_RECORD": winpath(rec)}, input=b"1\r\n\r\n")
    lines = r.stdout.decode("utf-8", "replace").replace("\r", "").split("\n")
    assert WIN_HOME + "\\R&echo INJECTED\\" in lines, lines
    assert "INJECTED\\" not in lines


@pytest.mark.parametrize("name", ["A&echo INJECTED x", "Турнир 'Весна'", "R^D"])
def test_firewall_call_keeps_the_folder_whole(wine, name):
    # The argument text the elevated cmd.exe gets (the script's -ArgumentList evaluated as
    # PowerShell would): an "&" in the folder's name must not split the command.
    d = WIN_HOME + "\\" + name
    folder = host(d)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "razreshit-v-brandmauere.bat").write_bytes(b"@echo RAN WHOLE\r\n")
    script = firewall_script(d.replace("'", "''")).decode()
    expr = re.search(r"-ArgumentList \((.*)\) -Verb RunAs -Wait$", script).group(1)
    args = "".join(p.replace("''", "'") for p in re.findall(r"'((?:[^']|'')*)'", expr))
    r = wine.wine([str(ROOT / "build/installer/test/rawcmd.exe")], extra={"TVL_RAW_ARGS": args})
    lines = r.stdout.decode("utf-8", "replace").replace("\r", "").split("\n")
    assert "RAN WHOLE" in lines, (args, lines)
    assert not any(line.startswith("INJECTED") for line in lines), (args, lines)
