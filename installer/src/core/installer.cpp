/*
 * Runs the interactive Windows setup through the abstract Platform held in p_, which handles every
 * console, file, process and registry action. Installer::main drives the steps in a fixed order:
 * confirm, choose the folder, find or install Python, copy the kit, write the batch files, create
 * shortcuts, then optionally open the firewall and start the server. The PowerShell steps go
 * through ps(), which writes a temporary script, runs it without a window and deletes it. Any step
 * that calls fail() ends the process with status 1, so no later step runs.
 */
#include "installer.h"

#include <algorithm>
#include <cstdlib>

#include "scripts.h"
#include "settings.h"
#include "text.h"

namespace tvl {

namespace {

const std::string rule = "==============================================================";
// Used both as every message box's title and as the console title.
std::string caption() { return std::string("Установка — ") + appName; }
std::string pyInstallerName() { return std::string("python-") + pyVersion + "-amd64.exe"; }

}  // namespace

// Returns the same object so a command can be marked and passed to run() in one expression.
Cmd& hidden(Cmd& c) {
    c.hidden = true;
    return c;
}

std::string confirmText() {
    return std::string("Будут установлены:\n\n• программа «") + appName +
           "»;\n• сеть зала (сервер для пультов, табло и видеозаписи по Wi-Fi);\n• Python " +
           pyVersion + " — если на компьютере его ещё нет.\n\nПродолжить?";
}

std::string folderText(const std::string& dir) {
    return "Программа будет установлена в папку:\n\n" + dir +
           "\n\nТам же хранятся данные соревнований.\n\nДа — установить сюда.\nНет — выбрать другую папку.";
}

std::string firewallText() {
    return std::string("Разрешить телефонам и планшетам подключаться к серверу зала по Wi-Fi?\n\n"
                       "Windows попросит права администратора, чтобы открыть порты ") +
           portsText + " в брандмауэре.\nЕсли сеть зала не нужна — нажмите «Нет».";
}

std::string finalText() {
    return std::string("Установка завершена.\n\nНа рабочем столе:\n• «") + appName +
           " — сеть зала» — сервер для пультов и табло;\n• «" + appName +
           " — один компьютер» — программа в браузере.\n\nЗапустить сеть зала сейчас?";
}

// ---- primitives -------------------------------------------------------------------

void Installer::say(const std::string& format, std::initializer_list<std::string> values) {
    std::string line;
    auto v = values.begin();
    // Each %s or %v takes the next value. Once the values run out, any further markers are copied
    // as they are, and extra values are dropped. For example, say("a %s b %v", {"1"}) prints "a 1
    // b %v". A % followed by any other character is copied unchanged.
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == '%' && i + 1 < format.size() &&
            (format[i + 1] == 's' || format[i + 1] == 'v') && v != values.end()) {
            line += *v++;
            // Skips the marker's letter, which has already been replaced.
            i++;
        } else {
            line += format[i];
        }
    }
    p_.out(line + "\n");
}

int Installer::msg(const std::string& text, unsigned flags) {
    // Every box is pushed to the foreground, whatever flags the caller passes.
    return p_.messageBox(text, caption(), flags | MB_SETFOREGROUND_);
}

void Installer::fail(const std::string& reason) {
    say("\nОШИБКА: %s", {reason});
    msg(reason + "\n\nУстановка не завершена.", MB_OK_ | MB_ICONERROR_);
    p_.exitProcess(1);
    std::abort();  // not reached: exitProcess does not return
}

PsResult Installer::ps(const std::string& body) {
    // The nanosecond timestamp gives each script its own file name in the temporary folder.
    const std::string file =
        joinPath({p_.tempDir(), "tavlora-setup-" + std::to_string(p_.nowNanos()) + ".ps1"});
    // The byte-order mark makes PowerShell read the Cyrillic text as UTF-8. 'Stop' turns errors
    // into terminating ones, so a failing command ends the script. The UTF-8 output encoding lets
    // the captured text decode the same way.
    const std::string content =
        "\xEF\xBB\xBF$ErrorActionPreference='Stop'\n[Console]::OutputEncoding=[Text.Encoding]::UTF8\n" +
        body;
    // If the script cannot be written, this returns with empty output and leaves no file behind.
    if (Err e = p_.writeFile(file, content, false)) return {"", e};
    PsResult r;
    const std::string exe = p_.lookPath("powershell.exe");
    if (exe.empty()) {
        r.err = "exec: \"powershell.exe\": executable file not found in %PATH%";
    } else {
        Cmd c{exe, {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", file}};
        // Merge captures error messages together with normal output, so callers can show both.
        c.out = Out::Merge;
        RunResult run = p_.run(hidden(c));
        r.output = trimSpace(run.output);
        r.err = run.err();
    }
    // The script file is removed whether or not PowerShell was found or succeeded.
    p_.removeFile(file);
    return r;
}

// ---- folder -----------------------------------------------------------------------

std::string Installer::chooseDir(const std::string& proposed) {
    // Only "Yes" keeps the proposed folder. Otherwise the folder browser opens, and a cancel
    // (empty output) or a script error falls back to the proposal. A picked folder gets dirName
    // appended: choosing D:\Soft installs into D:\Soft\Tavlora-Kit.
    if (msg(folderText(proposed), MB_YESNO_ | MB_ICONQUESTION_) == IDYES_) return proposed;
    PsResult r = ps(browseScript());
    if (r.err || r.output.empty()) return proposed;
    return joinPath({r.output, dirName});
}

// ---- Python -----------------------------------------------------------------------

// Appends "<dir>\Python3*\python.exe" matches: names compared exactly, taken in reverse
// byte-wise order. An unreadable folder adds nothing.
void Installer::expandPattern(const std::string& dir, std::vector<std::string>& out) {
    std::vector<std::string> names;
    // With an empty dir, such as an unset environment variable, the current folder is listed, and
    // joinPath then yields relative paths like Python312\python.exe.
    if (!p_.listDir(dir.empty() ? "." : dir, names)) return;
    std::sort(names.begin(), names.end());
    // The names run in reverse byte order, with the "Python3" prefix matched case-sensitively. So
    // Python313 comes before Python312, and Python39 comes before Python313, because '9' > '1'.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it->compare(0, 7, "Python3") != 0) continue;
        std::string exe = joinPath({dir, *it, "python.exe"});
        if (p_.exists(exe)) out.push_back(exe);
    }
}

// Candidates are tried in this order: per-user installs, Program Files, folders at the root of C:,
// the interpreter reported by the py launcher, and then python from PATH. The same path may appear
// twice; findPython simply takes the first one that passes pyOK.
std::vector<std::string> Installer::pythonCandidates() {
    std::vector<std::string> c;
    expandPattern(joinPath({p_.env("LOCALAPPDATA").value_or(""), "Programs\\Python"}), c);
    expandPattern(p_.env("ProgramFiles").value_or(""), c);
    expandPattern("C:\\", c);
    std::string py = p_.lookPath("py");
    if (!py.empty()) {
        Cmd cmd{py, {"-3", "-c", "import sys;print(sys.executable)"}};
        cmd.out = Out::Capture;
        RunResult r = p_.run(hidden(cmd));
        // If the launcher fails, it contributes nothing. Its trimmed output is taken as a path,
        // which pyOK checks later.
        if (!r.err()) c.push_back(trimSpace(r.output));
    }
    std::string python = p_.lookPath("python");
    if (!python.empty()) c.push_back(python);
    return c;
}

bool Installer::pyOK(const std::string& path) {
    if (path.empty()) return false;
    // Any path containing \windowsapps\, in any letter case, is rejected before it is ever run.
    if (asciiLower(path).find("\\windowsapps\\") != std::string::npos) return false;
    if (!p_.exists(path)) return false;
    Cmd cmd{path, {"-c", "import sys;print(sys.version_info[:2]>=(3,8))"}};
    cmd.out = Out::Capture;
    RunResult r = p_.run(hidden(cmd));
    // Both a zero exit status and output of exactly "True" are required, so Python 3.7 (which
    // prints "False") or a crash is rejected.
    return !r.err() && trimSpace(r.output) == "True";
}

std::string Installer::findPython() {
    for (const std::string& c : pythonCandidates())
        if (pyOK(c)) return c;
    return "";
}

std::string Installer::installPython() {
    say("Устанавливаю Python %s (несколько минут, окно установки Python закроется само)…", {pyVersion});
    const std::string tmp = joinPath({p_.tempDir(), pyInstallerName()});
    // The embedded installer is written with the executable flag, because it is run directly
    // below.
    if (Err e = p_.writeFile(tmp, p_.pythonInstaller(), true))
        fail("Не удалось распаковать установщик Python: " + *e);
    Cmd cmd{tmp, {"/passive", "InstallAllUsers=0", "PrependPath=1", "Include_launcher=1",
                  "InstallLauncherAllUsers=0", "Include_test=0", "Include_doc=0", "Shortcuts=0"}};
    // Not hidden, so the installer's own progress window appears (/passive asks for no questions).
    RunResult r = p_.run(cmd);
    // 1602 is handled as the user cancelling, as the message says. The started check keeps a start
    // failure from being read as an exit code.
    if (r.started && r.exitCode == 1602)
        fail("Установка Python отменена. Без Python сеть зала не запустится.");
    // Any other nonzero exit is only reported. The final verdict is whether findPython now
    // succeeds.
    if (Err e = r.err()) say("  Установщик Python завершился с сообщением: %v", {*e});
    std::string py = findPython();
    if (py.empty())
        fail("Python не найден после установки. Установите его вручную с python.org "
             "(отметьте «Add Python to PATH») и запустите установку ещё раз.");
    say("  Python установлен: %s", {py});
    p_.removeFile(tmp);
    return py;
}

// ---- the kit's files ----------------------------------------------------------------

void Installer::copyApp(const std::string& dir) {
    // Creating the arhiv subfolder also creates the install folder itself.
    if (Err e = p_.mkdirAll(joinPath({dir, "arhiv"})))
        fail("Не удалось создать папку " + dir + ": " + *e);
    // Depth first, each folder's names in byte order: comparing the paths element by
    // element gives exactly that order.
    std::vector<Carried> files = p_.kitFiles();
    // Splits a path on '/': "payload/app/a/b.txt" gives {"payload","app","a","b.txt"}.
    auto elements = [](const std::string& path) {
        std::vector<std::string> el;
        size_t i = 0;
        for (size_t j; (j = path.find('/', i)) != std::string::npos; i = j + 1)
            el.push_back(path.substr(i, j - i));
        el.push_back(path.substr(i));
        return el;
    };
    // Compare "a/b" with "a-c". As whole strings, '-' (0x2D) < '/' (0x2F), so "a-c" would come
    // first. Element by element, "a" < "a-c", so "a/b" comes first, as depth-first order needs.
    std::sort(files.begin(), files.end(), [&](const Carried& a, const Carried& b) {
        return elements(a.path) < elements(b.path);
    });
    for (const Carried& f : files) {
        // Only the base name is kept, so every file lands directly in dir. If two files share a
        // base name, the later one in sort order overwrites the earlier.
        if (Err e = p_.writeFile(joinPath({dir, baseName(f.path)}), f.bytes, false))
            fail("Не удалось записать файлы программы: " + *e);
    }
}

void Installer::writeBats(const std::string& dir, const std::string& pyPath) {
    // Only a failure to write start.bat is fatal. Write errors for the two uninstaller files are
    // ignored.
    if (Err e = p_.writeFile(joinPath({dir, "start.bat"}), crlf(startBat(pyPath)), false))
        fail("Не удалось записать start.bat: " + *e);
    p_.writeFile(joinPath({dir, "udalit.bat"}), crlf(udalitBat()), false);
    p_.writeFile(joinPath({dir, "udalit.ps1"}), udalitPs1(), false);
}

void Installer::shortcuts(const std::string& dir) {
    PsResult r = ps(shortcutsScript(dir));
    // The error comes first, then whatever the script printed.
    if (r.err) say("  Ярлыки создать не удалось: %v %s", {*r.err, r.output});
}

void Installer::firewall(const std::string& dir) {
    // Any script error, not only a refused elevation, gives the first message. Either way, the run
    // continues.
    if (ps(firewallScript(dir)).err)
        say("  Брандмауэр не настроен (отказ в правах администратора). Позже запустите "
            "razreshit-v-brandmauere.bat из папки программы.");
    else
        say("  Правило брандмауэра добавлено.");
}

// ---- the run ------------------------------------------------------------------------

int Installer::main() {
    p_.consoleUtf8();
    p_.consoleTitle(caption());
    say(rule);
    say("  Установка: %s", {appName});
    say("  Разработчик: %s, тел. %s", {publisher, devPhone});
    say(rule + "\n");
    // Any answer other than OK ends the run with status 0 before anything is written.
    if (msg(confirmText(), MB_OKCANCEL_ | MB_ICONINFORMATION_) != IDOK_) return 0;

    // The default folder is %USERPROFILE%\Tavlora-Kit. If USERPROFILE is unset, it is the relative
    // path Tavlora-Kit.
    const std::string dir = chooseDir(joinPath({p_.env("USERPROFILE").value_or(""), dirName}));
    // Checked before copying, so it reflects an earlier install. It only changes the message
    // printed after the files are written.
    const bool isUpdate = p_.exists(joinPath({dir, "server.py"}));

    say("1. Python");
    std::string pyPath = findPython();
    if (!pyPath.empty()) say("  Уже установлен: %s", {pyPath});
    else pyPath = installPython();

    say("2. Программа и сеть зала → %s", {dir});
    copyApp(dir);
    // A failed icon write is ignored.
    p_.writeFile(joinPath({dir, "app.ico"}), p_.icon(), false);
    writeBats(dir, pyPath);
    say(isUpdate ? "  Программа обновлена. Данные соревнований сохранены." : "  Файлы записаны.");

    say("3. Ярлыки на рабочем столе и в меню «Пуск»");
    shortcuts(dir);

    say("4. Брандмауэр Windows");
    if (msg(firewallText(), MB_YESNO_ | MB_ICONQUESTION_) == IDYES_)
        firewall(dir);
    else
        say("  Пропущено. Позже можно запустить razreshit-v-brandmauere.bat из папки программы.");

    say("\nГотово.");
    if (msg(finalText(), MB_YESNO_ | MB_ICONINFORMATION_) == IDYES_) {
        // Only the cmd.exe of the search path: never one that happens to lie in the current folder.
        const std::string cmdExe = p_.lookPath("cmd.exe");
        // The empty argument fills start's window-title slot, so the quoted path of start.bat is
        // taken as the program to open.
        Cmd c{cmdExe, {"/c", "start", "", joinPath({dir, "start.bat"})}};
        c.dir = dir;
        // Nothing is started when cmd.exe is not on PATH, and any error from start() is ignored.
        if (!cmdExe.empty()) p_.start(c);
    }
    return 0;
}

}  // namespace tvl
