/*
 * Builds the text of every script the setup writes or runs: the kit's launcher and uninstaller,
 * and the PowerShell bodies for folder browsing, shortcuts and the firewall. Values are embedded
 * through psq for PowerShell and batchLiteral for batch. serverLnk, localLnk and regKey are shared
 * by shortcutsScript and udalitPs1, so the uninstaller removes exactly the links and the registry
 * key that the shortcut step created.
 */
#include "scripts.h"

#include "settings.h"
#include "text.h"

namespace tvl {

std::string regKey() {
    // regName goes directly after the Uninstall key, giving one subkey under the current user's
    // hive.
    return std::string("HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + regName;
}

// For example, C:\100%\python.exe becomes C:\100%%\python.exe, which a batch file reads back as a
// single %.
std::string batchLiteral(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '%') r += '%';
        r += c;
    }
    return r;
}

std::string startBat(const std::string& pyPath) {
    // The launcher first tries the Python path saved at install time. If that file is gone, it
    // tries the first line of "where py", then "where python", and otherwise prints a message and
    // stops. "cd /d" to the script's own folder makes server.py resolve there. chcp 65001 lets the
    // UTF-8 text display correctly.
    return std::string("@echo off\n"
                       "chcp 65001 >nul\n"
                       "cd /d \"%~dp0\"\n"
                       "title ") + appName + " - сервер зала\n"
           "set \"PY=" + batchLiteral(pyPath) + "\"\n"
           "if exist \"%PY%\" goto run\n"
           "set \"PY=\"\n"
           "for /f \"delims=\" %%i in ('where py 2^>nul') do if not defined PY set \"PY=%%i\"\n"
           "if defined PY goto run\n"
           "for /f \"delims=\" %%i in ('where python 2^>nul') do if not defined PY set \"PY=%%i\"\n"
           "if defined PY goto run\n"
           "echo Python не найден. Запустите установку программы ещё раз.\n"
           "pause\n"
           "exit /b\n"
           ":run\n"
           "\"%PY%\" server.py\n"
           "pause\n";
}

std::string udalitBat() {
    // With choice /c 10, key 1 sets errorlevel 1 and key 0 sets 2. "if errorlevel 2" means 2 or
    // higher, so only 1 goes on to remove anything. Only the listed kit files are deleted, so the
    // competition data stays.
    return std::string("@echo off\n"
                       "chcp 65001 >nul\n"
                       "echo Удаление программы «") + appName + "».\n"
           "echo Данные соревнований (turnir-data.json, папка arhiv) останутся в папке:\n"
           // Through a for variable: an "&" in the folder's name is shown, not run.
           "for %%i in (\"%~dp0\") do echo %%~i\n"
           "choice /c 10 /n /m \"Удалить программу? 1 - да, 0 - нет: \"\n"
           "if errorlevel 2 exit /b\n"
           "powershell -NoProfile -ExecutionPolicy Bypass -File \"%~dp0udalit.ps1\"\n"
           "del /q \"%~dp0index.html\" \"%~dp0server.py\" \"%~dp0start.bat\" "
           "\"%~dp0razreshit-v-brandmauere.bat\" \"%~dp0README.txt\" \"%~dp0LICENZIYA.txt\" "
           "\"%~dp0shablon-zayavki.xlsx\" \"%~dp0app.ico\" 2>nul\n"
           "echo Программа удалена.\n"
           "pause\n"
           "del \"%~dp0udalit.ps1\" 2>nul & del \"%~f0\"\n";
}

// The same names are used when creating the links and when removing them.
static std::string serverLnk() { return std::string(appName) + " — сеть зала.lnk"; }
static std::string localLnk() { return std::string(appName) + " — один компьютер.lnk"; }

std::string udalitPs1() {
    // Removes both desktop links, the whole Start-menu folder and the uninstall registry key.
    // SilentlyContinue lets the script go on when an item is already missing.
    return "\xEF\xBB\xBF"
           "$d=[Environment]::GetFolderPath('Desktop'); $s=Join-Path ([Environment]::GetFolderPath('Programs')) " +
           psq(appName) + "\n"
           "Remove-Item -LiteralPath (Join-Path $d " + psq(serverLnk()) + ") -ErrorAction SilentlyContinue\n"
           "Remove-Item -LiteralPath (Join-Path $d " + psq(localLnk()) + ") -ErrorAction SilentlyContinue\n"
           "Remove-Item -LiteralPath $s -Recurse -ErrorAction SilentlyContinue\n"
           "Remove-Item -Path " + psq(regKey()) + " -Recurse -ErrorAction SilentlyContinue\n";
}

std::string browseScript() {
    // Prints the path only when the dialog returns OK. A cancel prints nothing, which chooseDir
    // treats as "keep the proposed folder".
    return std::string("Add-Type -AssemblyName System.Windows.Forms\n"
                       "$f=New-Object System.Windows.Forms.FolderBrowserDialog\n"
                       "$f.Description='Папка для программы «") + appName + "»'\n"
           "$f.ShowNewFolderButton=$true\n"
           "if($f.ShowDialog() -eq 'OK'){ Write-Output $f.SelectedPath }";
}

std::string shortcutsScript(const std::string& dir) {
    // Every value is embedded as a psq literal. The uninstall command is wrapped in double quotes
    // first, so a path containing spaces stays whole when Windows runs it.
    const std::string name = psq(appName), server = psq(serverLnk()), local = psq(localLnk()),
                      launcher = psq(joinPath({dir, "start.bat"})), folder = psq(dir),
                      icon = psq(joinPath({dir, "app.ico"})),
                      page = psq(joinPath({dir, "index.html"})),
                      uninst = psq(joinPath({dir, "udalit.bat"})),
                      guide = psq(joinPath({dir, "README.txt"})), key = psq(regKey()),
                      version = psq(appVersion),
                      command = psq("\"" + joinPath({dir, "udalit.bat"}) + "\"");
    // $dirs[1] is the Start-menu folder, created with -Force so it may already exist. The loop
    // puts both program links in both places, while the folder, uninstall and guide links go only
    // into the Start menu. NoModify and NoRepair are integers, so they are stored as DWord values;
    // all other entries are stored as strings.
    return "$w=New-Object -ComObject WScript.Shell\n"
           "$dirs=@([Environment]::GetFolderPath('Desktop'), (Join-Path ([Environment]::GetFolderPath('Programs')) " +
           name + "))\n"
           "New-Item -ItemType Directory -Force -Path $dirs[1] | Out-Null\n"
           "foreach($d in $dirs){\n"
           " $l=$w.CreateShortcut((Join-Path $d " + server + ")); $l.TargetPath=" + launcher +
           "; $l.WorkingDirectory=" + folder + "; $l.IconLocation=" + icon +
           "; $l.Description='Сервер зала: пульты, табло и записи по Wi-Fi'; $l.Save()\n"
           " $l=$w.CreateShortcut((Join-Path $d " + local + ")); $l.TargetPath=" + page +
           "; $l.WorkingDirectory=" + folder + "; $l.IconLocation=" + icon +
           "; $l.Description='Программа в браузере на этом компьютере'; $l.Save()\n"
           "}\n"
           "$l=$w.CreateShortcut((Join-Path $dirs[1] 'Папка программы и данных.lnk')); $l.TargetPath=" +
           folder + "; $l.Save()\n"
           "$l=$w.CreateShortcut((Join-Path $dirs[1] 'Удалить программу.lnk')); $l.TargetPath=" + uninst +
           "; $l.WorkingDirectory=" + folder + "; $l.Save()\n"
           "$l=$w.CreateShortcut((Join-Path $dirs[1] 'Инструкция.lnk')); $l.TargetPath=" + guide +
           "; $l.Save()\n"
           "New-Item -Path " + key + " -Force | Out-Null\n"
           "$p=@{DisplayName=" + name + ";DisplayVersion=" + version +
           ";Publisher='" + publisher + "';InstallLocation=" + folder + ";DisplayIcon=" + icon +
           ";UninstallString=" + command + ";NoModify=1;NoRepair=1}\n"
           "foreach($k in $p.Keys){ $t = if($p[$k] -is [int]){'DWord'}else{'String'}; New-ItemProperty -Path " +
           key + " -Name $k -Value $p[$k] -PropertyType $t -Force | Out-Null }\n";
}

std::string firewallScript(const std::string& dir) {
    // cmd.exe /c drops the outer pair of quotes; the inner pair keeps the path whole even
    // when the folder's name holds "&" or "^".
    return "Start-Process -FilePath 'cmd.exe' -ArgumentList ('/c \"\"' + " +
           psq(joinPath({dir, "razreshit-v-brandmauere.bat"})) + " + '\"\"') -Verb RunAs -Wait";
}

}  // namespace tvl
