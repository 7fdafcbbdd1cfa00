// The generated scripts, byte for byte as they land on disk or reach PowerShell.
#include "harness.h"
#include "scripts.h"

namespace {

// An apostrophe needs no escaping in batch. The file switches the console to UTF-8 and moves to
// its own folder. It then tries the recorded interpreter, then the first line of where py, then of
// where python, and otherwise asks the user to rerun setup.
const std::string START_BAT =
    "@echo off\r\n"
    "chcp 65001 >nul\r\n"
    "cd /d \"%~dp0\"\r\n"
    "title Тавлора - сервер зала\r\n"
    "set \"PY=C:\\Users\\O'Brien\\AppData\\Local\\Programs\\Python\\Python315\\python.exe\"\r\n"
    "if exist \"%PY%\" goto run\r\n"
    "set \"PY=\"\r\n"
    "for /f \"delims=\" %%i in ('where py 2^>nul') do if not defined PY set \"PY=%%i\"\r\n"
    "if defined PY goto run\r\n"
    "for /f \"delims=\" %%i in ('where python 2^>nul') do if not defined PY set \"PY=%%i\"\r\n"
    "if defined PY goto run\r\n"
    "echo Python не найден. Запустите установку программы ещё раз.\r\n"
    "pause\r\n"
    "exit /b\r\n"
    ":run\r\n"
    "\"%PY%\" server.py\r\n"
    "pause\r\n";

// choice /c 10 sets errorlevel 1 for key 1 and 2 for key 0, and "if errorlevel 2" matches 2 or
// more, so 0 quits. The competition data is missing from the del list and survives. The last line
// removes the helper script and then the batch file itself, which is why it comes last.
const std::string UDALIT_BAT =
    "@echo off\r\n"
    "chcp 65001 >nul\r\n"
    "echo Удаление программы «Тавлора».\r\n"
    "echo Данные соревнований (turnir-data.json, папка arhiv) останутся в папке:\r\n"
    "for %%i in (\"%~dp0\") do echo %%~i\r\n"
    "choice /c 10 /n /m \"Удалить программу? 1 - да, 0 - нет: \"\r\n"
    "if errorlevel 2 exit /b\r\n"
    "powershell -NoProfile -ExecutionPolicy Bypass -File \"%~dp0udalit.ps1\"\r\n"
    "del /q \"%~dp0index.html\" \"%~dp0server.py\" \"%~dp0start.bat\" \"%~dp0razreshit-v-brandmauere.bat\" "
    "\"%~dp0README.txt\" \"%~dp0LICENZIYA.txt\" \"%~dp0shablon-zayavki.xlsx\" \"%~dp0app.ico\" 2>nul\r\n"
    "echo Программа удалена.\r\n"
    "pause\r\n"
    "del \"%~dp0udalit.ps1\" 2>nul & del \"%~f0\"\r\n";

// BOM-prefixed and LF-only. Each removal ignores errors; together they clear both desktop
// shortcuts, the Start menu folder and the uninstall registry key.
const std::string UDALIT_PS1 =
    "\xEF\xBB\xBF"
    "$d=[Environment]::GetFolderPath('Desktop'); $s=Join-Path ([Environment]::GetFolderPath('Programs')) 'Тавлора'\n"
    "Remove-Item -LiteralPath (Join-Path $d 'Тавлора — сеть зала.lnk') -ErrorAction SilentlyContinue\n"
    "Remove-Item -LiteralPath (Join-Path $d 'Тавлора — один компьютер.lnk') -ErrorAction SilentlyContinue\n"
    "Remove-Item -LiteralPath $s -Recurse -ErrorAction SilentlyContinue\n"
    "Remove-Item -Path 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavlora' -Recurse "
    "-ErrorAction SilentlyContinue\n";

}  // namespace

TEST(Scripts, WriteBatsLaysDownThreeExactFiles) {
    World w;
    const std::string dir = "C:\\Users\\O'Brien\\Tavlora-Kit";
    // An existing start.bat is overwritten, not kept.
    w.f.put(dir + "\\start.bat", "generic launcher that is replaced");
    w.inst.writeBats(dir, "C:\\Users\\O'Brien\\AppData\\Local\\Programs\\Python\\Python315\\python.exe");
    EXPECT_EQ(w.f.read(dir + "\\start.bat"), START_BAT);
    EXPECT_EQ(w.f.read(dir + "\\udalit.bat"), UDALIT_BAT);
    EXPECT_EQ(w.f.read(dir + "\\udalit.ps1"), UDALIT_PS1);
    // line-end discipline, checked on its own so a slip shows plainly
    for (const std::string& bat : {START_BAT, UDALIT_BAT}) {
        // Batch files need CR before every LF; the first byte is '@', so bat[i - 1] never reads
        // before the start.
        for (size_t i = 0; i < bat.size(); i++) {
            if (bat[i] == '\n') {
                ASSERT_EQ(bat[i - 1], '\r');
            }
        }
        // The batch files carry no BOM, unlike udalit.ps1.
        EXPECT_NE(bat.substr(0, 3), "\xEF\xBB\xBF");
    }
    // udalit.ps1 keeps plain LF line ends.
    EXPECT_EQ(UDALIT_PS1.find('\r'), std::string::npos);
    EXPECT_EQ(w.f.console, "");
}

// startBat returns LF-only text, and the CRLF seen on disk is added when writeBats writes it,
// hence the bare \n in the search.
TEST(Scripts, PercentInThePythonPathSurvivesTheBatchFile) {
    // cmd.exe would expand %...% in the set line; doubled, it reads back as written.
    EXPECT_NE(tvl::startBat("D:\\100%\\python.exe").find("set \"PY=D:\\100%%\\python.exe\"\n"),
              std::string::npos);
}

TEST(Scripts, UninstallerWritesAreBestEffort) {
    World w;
    w.f.put(DIR + "\\udalit.bat", "old");
    // A read-only udalit.bat cannot be replaced; writeBats goes on and still writes udalit.ps1.
    w.f.readOnly(DIR + "\\udalit.bat");
    w.inst.writeBats(DIR, PY313);  // does not end the run
    EXPECT_EQ(w.f.read(DIR + "\\udalit.bat"), "old");
    EXPECT_EQ(w.f.read(DIR + "\\udalit.ps1"), UDALIT_PS1);
}

TEST(Scripts, ShortcutsScriptWithAnApostropheInTheFolder) {
    World w;
    const std::string dir = "D:\\Клуб 'Самбо'\\Tavlora-Kit";
    w.inst.shortcuts(dir);
    ASSERT_EQ(w.f.scripts.size(), 1u);
    // The psq-quoted folder with its closing quote left off, so file names can be appended inside
    // the same literal; apostrophes are doubled.
    const std::string D = "'D:\\Клуб ''Самбо''\\Tavlora-Kit";
    // Skips the prologue. The Start menu folder is created before shortcuts are saved into it. Two
    // shortcuts go to both places, three only to that folder, then the uninstall entry is written.
    // The UninstallString path sits in double quotes inside the single-quoted literal, and the int
    // values become DWORDs while the rest become strings.
    EXPECT_EQ(w.f.scripts[0].substr(81),
              "$w=New-Object -ComObject WScript.Shell\n"
              "$dirs=@([Environment]::GetFolderPath('Desktop'), (Join-Path ([Environment]::GetFolderPath('Programs')) 'Тавлора'))\n"
              "New-Item -ItemType Directory -Force -Path $dirs[1] | Out-Null\n"
              "foreach($d in $dirs){\n"
              " $l=$w.CreateShortcut((Join-Path $d 'Тавлора — сеть зала.lnk')); $l.TargetPath=" + D + "\\start.bat'; "
              "$l.WorkingDirectory=" + D + "'; $l.IconLocation=" + D + "\\app.ico'; "
              "$l.Description='Сервер зала: пульты, табло и записи по Wi-Fi'; $l.Save()\n"
              " $l=$w.CreateShortcut((Join-Path $d 'Тавлора — один компьютер.lnk')); $l.TargetPath=" + D + "\\index.html'; "
              "$l.WorkingDirectory=" + D + "'; $l.IconLocation=" + D + "\\app.ico'; "
              "$l.Description='Программа в браузере на этом компьютере'; $l.Save()\n"
              "}\n"
              "$l=$w.CreateShortcut((Join-Path $dirs[1] 'Папка программы и данных.lnk')); $l.TargetPath=" + D + "'; $l.Save()\n"
              "$l=$w.CreateShortcut((Join-Path $dirs[1] 'Удалить программу.lnk')); $l.TargetPath=" + D + "\\udalit.bat'; "
              "$l.WorkingDirectory=" + D + "'; $l.Save()\n"
              "$l=$w.CreateShortcut((Join-Path $dirs[1] 'Инструкция.lnk')); $l.TargetPath=" + D + "\\README.txt'; $l.Save()\n"
              "New-Item -Path 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavlora' -Force | Out-Null\n"
              "$p=@{DisplayName='Тавлора';DisplayVersion='2026.12';Publisher='Квендарь';InstallLocation=" + D + "';"
              "DisplayIcon=" + D + "\\app.ico';UninstallString='\"D:\\Клуб ''Самбо''\\Tavlora-Kit\\udalit.bat\"';"
              "NoModify=1;NoRepair=1}\n"
              "foreach($k in $p.Keys){ $t = if($p[$k] -is [int]){'DWord'}else{'String'}; New-ItemProperty -Path "
              "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavlora' -Name $k -Value $p[$k] "
              "-PropertyType $t -Force | Out-Null }\n");
    EXPECT_EQ(w.f.console, "");  // success is silent
}

TEST(Scripts, FirewallScriptIsOneLine) {
    World w;
    w.inst.firewall("C:\\Users\\O'Brien\\Tavlora-Kit");
    ASSERT_EQ(w.f.scripts.size(), 1u);
    // cmd /c drops the outer pair of quotes, so the doubled quotes leave the path itself quoted;
    // -Wait holds the installer until the elevated batch file ends.
    EXPECT_EQ(w.f.scripts[0].substr(81),
              "Start-Process -FilePath 'cmd.exe' -ArgumentList ('/c \"\"' + "
              "'C:\\Users\\O''Brien\\Tavlora-Kit\\razreshit-v-brandmauere.bat' + '\"\"') -Verb RunAs -Wait");
    // Unlike the shortcuts step, the firewall step prints a confirmation line.
    EXPECT_EQ(w.f.console, "  Правило брандмауэра добавлено.\n");
}
