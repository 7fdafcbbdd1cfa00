// The installer's run from the banner to the final dialog, through each decision.
#include "harness.h"

namespace {

// Expected dialog texts and console lines, compared byte for byte.
const std::string CONFIRM =
    "Будут установлены:\n\n• программа «Тавлора»;\n• сеть зала (сервер для пультов, табло и "
    "видеозаписи по Wi-Fi);\n• Python 3.15.2 — если на компьютере его ещё нет.\n\nПродолжить?";
const std::string FOLDER =
    "Программа будет установлена в папку:\n\nC:\\Users\\Иван\\Tavlora-Kit\n\nТам же хранятся "
    "данные соревнований.\n\nДа — установить сюда.\nНет — выбрать другую папку.";
const std::string FIREWALL =
    "Разрешить телефонам и планшетам подключаться к серверу зала по Wi-Fi?\n\nWindows попросит "
    "права администратора, чтобы открыть порты 8082 и 8445 в брандмауэре.\nЕсли сеть зала не "
    "нужна — нажмите «Нет».";
const std::string FINAL =
    "Установка завершена.\n\nНа рабочем столе:\n• «Тавлора — сеть зала» — сервер для пультов и "
    "табло;\n• «Тавлора — один компьютер» — программа в браузере.\n\nЗапустить сеть зала сейчас?";

const std::string STEP1_FOUND =
    "1. Python\n  Уже установлен: C:\\Users\\Иван\\AppData\\Local\\Programs\\Python\\Python313\\python.exe\n";
const std::string STEP2 = "2. Программа и сеть зала → C:\\Users\\Иван\\Tavlora-Kit\n  Файлы записаны.\n";
const std::string STEP3 = "3. Ярлыки на рабочем столе и в меню «Пуск»\n";
const std::string STEP4 = "4. Брандмауэр Windows\n";
const std::string FW_ADDED = "  Правило брандмауэра добавлено.\n";
const std::string FW_SKIPPED =
    "  Пропущено. Позже можно запустить razreshit-v-brandmauere.bat из папки программы.\n";
const std::string DONE = "\nГотово.\n";

// start.bat is checked on its own below, because the installed copy gains an interpreter line.
const char* KIT[] = {"LICENZIYA.txt", "README.txt", "index.html", "razreshit-v-brandmauere.bat",
                     "server.py", "shablon-zayavki.xlsx", "start.command"};

}  // namespace

TEST(Run, DecliningTheConfirmationPrintsOnlyTheBanner) {
    World w;
    auto& f = w.f;
    // The same World runs three times, so boxes and console are cleared before each run.
    for (int answer : {2, 0, -1}) {  // Cancel, a box that was not shown, no display at all
        f.boxes.clear();
        f.console.clear();
        EXPECT_EQ(w.run({answer}), 0);
        EXPECT_EQ(f.console, BANNER);
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_EQ(f.boxes[0].text, CONFIRM);
        EXPECT_EQ(f.boxes[0].caption, "Установка — Тавлора");
        EXPECT_EQ(f.boxes[0].flags, 0x10041u);
        EXPECT_TRUE(f.runs.empty());
        EXPECT_FALSE(f.has(DIR));
    }
    // The UTF-8 console and the title are set even when the run is declined.
    EXPECT_TRUE(f.utf8);
    EXPECT_EQ(f.title, "Установка — Тавлора");
}

TEST(Run, FullRunWithEveryYes) {
    World w;
    auto& f = w.f;
    f.python(PY313);
    // The confirmation gets OK (1), then IDYES (6) for the folder, firewall and final questions.
    EXPECT_EQ(w.run({1, 6, 6, 6}), 0);
    EXPECT_EQ(f.console, BANNER + STEP1_FOUND + STEP2 + STEP3 + STEP4 + FW_ADDED + DONE);
    ASSERT_EQ(f.boxes.size(), 4u);
    EXPECT_EQ(w.flags(), (std::vector<unsigned>{0x10041, 0x10024, 0x10024, 0x10044}));
    EXPECT_EQ(f.boxes[1].text, FOLDER);
    EXPECT_EQ(f.boxes[2].text, FIREWALL);
    EXPECT_EQ(f.boxes[3].text, FINAL);
    for (const Box& b : f.boxes) EXPECT_EQ(b.caption, "Установка — Тавлора");
    // Firewall question comes after the shortcuts line, the final one after "Готово."
    EXPECT_EQ(f.boxes[2].consoleBefore, BANNER + STEP1_FOUND + STEP2 + STEP3 + STEP4);
    EXPECT_EQ(f.boxes[3].consoleBefore, f.console);

    // Keeping the default folder takes no PowerShell, which leaves two scripts.
    EXPECT_EQ(f.scripts.size(), 2u);  // shortcuts, firewall: the folder was kept without PowerShell
    for (const char* name : KIT) EXPECT_TRUE(f.has(DIR + "\\" + name)) << name;
    EXPECT_TRUE(f.has(DIR + "\\arhiv"));
    EXPECT_EQ(f.read(DIR + "\\app.ico"), "ICON");
    EXPECT_EQ(f.read(DIR + "\\start.bat").substr(0, 11), "@echo off\r\n");
    // The kit's first line stays in place, and a set PY= line points at the interpreter that was
    // found.
    EXPECT_NE(f.read(DIR + "\\start.bat").find("set \"PY=" + PY313 + "\"\r\n"), std::string::npos);
    EXPECT_TRUE(f.has(DIR + "\\udalit.bat"));
    EXPECT_TRUE(f.has(DIR + "\\udalit.ps1"));

    ASSERT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.starts[0].program, CMD);
    // The empty argument is start's window title, so the batch path isn't taken as the title.
    EXPECT_EQ(f.starts[0].args, (std::vector<std::string>{"/c", "start", "", DIR + "\\start.bat"}));
    EXPECT_EQ(f.starts[0].dir, DIR);
    EXPECT_FALSE(f.starts[0].hidden);
}

TEST(Run, EveryNoAfterTheConfirmation) {
    World w;
    auto& f = w.f;
    f.python(PY313);
    // The single PowerShell reply is the folder chosen in the browser, ending in CRLF. The
    // installer appends its folder name to it, which gives dir below.
    w.psReplies = {{0, "D:\\Турнир\r\n"}};  // the folder browser's choice
    // IDNO (7) is the answer to every question after OK.
    EXPECT_EQ(w.run({1, 7, 7, 7}), 0);
    const std::string dir = "D:\\Турнир\\Tavlora-Kit";
    EXPECT_EQ(f.console, BANNER + STEP1_FOUND + "2. Программа и сеть зала → " + dir +
                             "\n  Файлы записаны.\n" + STEP3 + STEP4 + FW_SKIPPED + DONE);
    EXPECT_EQ(w.flags(), (std::vector<unsigned>{0x10041, 0x10024, 0x10024, 0x10044}));
    EXPECT_TRUE(f.has(dir + "\\server.py"));
    EXPECT_FALSE(f.has(DIR));
    EXPECT_EQ(f.scripts.size(), 2u);  // browser, shortcuts; no firewall
    EXPECT_TRUE(f.starts.empty());
}

TEST(Run, UpdateKeepsTheCompetitionData) {
    World w;
    auto& f = w.f;
    f.python(PY313);
    // An existing server.py marks an update. The data file and the archive must survive while the
    // program files are replaced.
    f.put(DIR + "\\server.py", "old server");
    f.put(DIR + "\\turnir-data.json", "{\"meta\":{}}");
    f.put(DIR + "\\arhiv\\sorevnovaniya\\2026-05-01.json", "история");
    f.put(DIR + "\\index.html", "old page");
    EXPECT_EQ(w.run({1, 6, 7, 7}), 0);
    EXPECT_NE(f.console.find("→ " + DIR + "\n  Программа обновлена. Данные соревнований сохранены.\n3."),
              std::string::npos);
    EXPECT_EQ(f.read(DIR + "\\turnir-data.json"), "{\"meta\":{}}");
    EXPECT_EQ(f.read(DIR + "\\arhiv\\sorevnovaniya\\2026-05-01.json"), "история");
    EXPECT_EQ(f.read(DIR + "\\index.html"), "<!doctype html>");
    EXPECT_EQ(f.read(DIR + "\\server.py"), "print('server')\n");
}

TEST(Run, ServerPyAloneMakesAnUpdate) {
    World w;
    auto& f = w.f;
    f.python(PY313);
    f.put(DIR + "\\server.py");
    // Only the update message is checked, even though server.py is empty.
    w.run({1, 6, 7, 7});
    EXPECT_NE(f.console.find("  Программа обновлена. Данные соревнований сохранены.\n"), std::string::npos);
}

TEST(Run, ShortcutAndFirewallFailuresAreNotesOnly) {
    World w;
    auto& f = w.f;
    f.python(PY313);
    // The first reply fails the shortcut script. The second, carrying the cancel text, is reported
    // as refused administrator rights. Both only add notes, and the status stays 0.
    w.psReplies = {{1, "New-Object : ошибка COM\r\n"}, {1, "The operation was canceled by the user."}};
    EXPECT_EQ(w.run({1, 6, 6, 7}), 0);
    EXPECT_EQ(f.console,
              BANNER + STEP1_FOUND + STEP2 + STEP3 +
                  "  Ярлыки создать не удалось: exit status 1 New-Object : ошибка COM\n" + STEP4 +
                  "  Брандмауэр не настроен (отказ в правах администратора). Позже запустите "
                  "razreshit-v-brandmauere.bat из папки программы.\n" +
                  DONE);
}

// Python missing: what the carried installer does decides the run.
TEST(Run, PythonInstallationOutcomes) {
    // No interpreter is set up in these cases, so every run starts with this Python step.
    const std::string HEAD =
        BANNER + "1. Python\nУстанавливаю Python 3.15.2 (несколько минут, окно установки Python закроется само)…\n";
    const std::string INSTALLED = "  Python установлен: " + PY315 + "\n";
    const std::string ERROR_BOX = "\n\nУстановка не завершена.";
    struct Case {
        const char* name;
        int exit;
        bool installs;
        std::string console;  // after HEAD
        int status;
        bool copyRemains;
    } cases[] = {
        {"installed", 0, true, INSTALLED + STEP2 + STEP3 + STEP4 + FW_SKIPPED + DONE, 0, false},
        {"restart asked", 3010, true,
         "  Установщик Python завершился с сообщением: exit status 3010\n" + INSTALLED + STEP2 +
             STEP3 + STEP4 + FW_SKIPPED + DONE,
         0, false},
        {"installer crashed", static_cast<int>(0xC0000005), true,
         "  Установщик Python завершился с сообщением: exit status 3221225477\n" + INSTALLED + STEP2 +
             STEP3 + STEP4 + FW_SKIPPED + DONE,
         0, false},
        {"cancelled", 1602, false,
         "\nОШИБКА: Установка Python отменена. Без Python сеть зала не запустится.\n", 1, true},
        {"still missing", 0, false,
         "\nОШИБКА: Python не найден после установки. Установите его вручную с python.org "
         "(отметьте «Add Python to PATH») и запустите установку ещё раз.\n",
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto& f = w.f;
        w.pyInstallerExit = c.exit;
        w.pyInstallerInstalls = c.installs;
        const int status = w.run({1, 6, 7, 7});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(f.console, HEAD + c.console);
        // The copy already held the carried bytes when it ran, so it was written before launch.
        EXPECT_EQ(w.pyInstallerSaw, "PYINSTALLER");
        EXPECT_EQ(f.has(PYSETUP), c.copyRemains);
        const tvl::Cmd* setup = nullptr;
        for (const tvl::Cmd& r : f.runs)
            if (r.program == PYSETUP) setup = &r;
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->args, (std::vector<std::string>{"/passive", "InstallAllUsers=0", "PrependPath=1",
                                                         "Include_launcher=1", "InstallLauncherAllUsers=0",
                                                         "Include_test=0", "Include_doc=0", "Shortcuts=0"}));
        EXPECT_FALSE(setup->hidden);  // its own progress window shows
        EXPECT_EQ(setup->out, tvl::Out::Null);
        if (c.status == 1) {
            ASSERT_EQ(f.boxes.size(), 3u);
            EXPECT_EQ(f.boxes[2].flags, 0x10010u);
            EXPECT_EQ(f.boxes[2].caption, "Установка — Тавлора");
            // the reason is on the console before the box shows
            EXPECT_EQ(f.boxes[2].consoleBefore, f.console);
            // The box repeats the console's error line. The substring skips HEAD, the "\n" and the
            // "ОШИБКА: " prefix, where strlen counts UTF-8 bytes like std::string does, and drops
            // the final "\n". ERROR_BOX is then appended.
            EXPECT_EQ(f.boxes[2].text, f.console.substr(HEAD.size() + 1 + strlen("ОШИБКА: "),
                                                        f.console.size() - HEAD.size() - 1 -
                                                            strlen("ОШИБКА: ") - 1) +
                                           ERROR_BOX);
            // Nothing lands in the default folder, because the failure comes before step 2.
            EXPECT_FALSE(f.has(DIR));
        }
    }
}

TEST(Run, PythonInstallerThatCannotStartIsANote) {
    World w;
    auto& f = w.f;
    // Without its handler, running the copy fails to start, and startError becomes the note.
    f.handlers.erase(PYSETUP);
    // The existing interpreter answers "False" to the probe and so doesn't count. The failed
    // installer adds none, so the run ends with status 1.
    f.python(PY313, "False");  // an old interpreter is not enough; nothing else appears
    EXPECT_EQ(w.run({1, 6, 7, 7}), 1);
    EXPECT_NE(f.console.find("\n  Установщик Python завершился с сообщением: exec: \"" + PYSETUP +
                             "\": file does not exist\n\nОШИБКА: Python не найден после установки."),
              std::string::npos);
}

TEST(Run, FatalErrorsEndTheRunWithStatusOne) {
    struct Case {
        const char* name;
        std::function<void(World&)> arrange;
        std::string reason;
    } cases[] = {
        {"temporary folder missing", [](World& m) { std::filesystem::remove_all(m.f.host(TEMP)); },
         "Не удалось распаковать установщик Python: open " + PYSETUP +
             ": The system cannot find the path specified."},
        {"a file where the folder goes",
         [](World& m) {
             m.f.python(PY313);
             // A file at the folder path makes creating its arhiv subfolder fail.
             m.f.put(DIR, "file");
         },
         "Не удалось создать папку " + DIR + ": mkdir " + DIR + "\\arhiv: file exists"},
        {"read-only index.html",
         [](World& m) {
             m.f.python(PY313);
             m.f.put(DIR + "\\index.html", "old");
             m.f.readOnly(DIR + "\\index.html");
         },
         "Не удалось записать файлы программы: open " + DIR + "\\index.html: Access is denied."},
        {"read-only start.bat",
         [](World& m) {
             m.f.python(PY313);
             // Entry 4 is start.bat. Without it, the installer's own write of start.bat meets the
             // read-only file.
             m.f.kit.erase(m.f.kit.begin() + 4);  // a kit without its own start.bat
             m.f.put(DIR + "\\start.bat", "mine");
             m.f.readOnly(DIR + "\\start.bat");
         },
         "Не удалось записать start.bat: open " + DIR + "\\start.bat: Access is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto& f = w.f;
        c.arrange(w);
        // The error box ends the run early, so the later answers are never used.
        EXPECT_EQ(w.run({1, 6, 6, 6}), 1);
        const std::string tail = "\nОШИБКА: " + c.reason + "\n";
        ASSERT_GE(f.console.size(), tail.size());
        EXPECT_EQ(f.console.substr(f.console.size() - tail.size()), tail);
        EXPECT_EQ(f.boxes.back().text, c.reason + "\n\nУстановка не завершена.");
        EXPECT_EQ(f.boxes.back().flags, 0x10010u);
        EXPECT_EQ(f.boxes.size(), 3u);  // confirmation, folder, error: no later question
        EXPECT_TRUE(f.starts.empty());
    }
}

TEST(Run, ReadOnlyKitFileStopsTheWritingInOrder) {
    World w;
    auto& f = w.f;
    f.python(PY313);
    f.put(DIR + "\\index.html", "old");
    f.readOnly(DIR + "\\index.html");
    EXPECT_EQ(w.run({1, 6}), 1);
    // Kit files are written in sorted byte order, where uppercase names come before "index.html".
    // So these two exist, and writing stops at index.html.
    EXPECT_EQ(f.read(DIR + "\\LICENZIYA.txt"), "Лицензия\r\n");  // before it in the order
    EXPECT_TRUE(f.has(DIR + "\\README.txt"));
    EXPECT_EQ(f.read(DIR + "\\index.html"), "old");
    // Every file after index.html stays absent, including the files the installer generates.
    for (const char* after : {"razreshit-v-brandmauere.bat", "server.py", "shablon-zayavki.xlsx",
                              "start.bat", "start.command", "app.ico", "udalit.bat"})
        EXPECT_FALSE(f.has(DIR + "\\" + after)) << after;
}

TEST(Run, WithoutAHomeFolderTheDefaultIsRelative) {
    World w;
    auto& f = w.f;
    // Without USERPROFILE, the default folder is the bare folder name, a relative path.
    f.envs.erase("USERPROFILE");
    f.python(PY313);
    EXPECT_EQ(w.run({1, 6, 7, 7}), 0);
    EXPECT_EQ(f.boxes[1].text,
              "Программа будет установлена в папку:\n\nTavlora-Kit\n\nТам же хранятся данные соревнований."
              "\n\nДа — установить сюда.\nНет — выбрать другую папку.");
    EXPECT_NE(f.console.find("2. Программа и сеть зала → Tavlora-Kit\n  Файлы записаны.\n"), std::string::npos);
    // FakePlatform maps relative paths under root/cwd.
    EXPECT_TRUE(f.has("Tavlora-Kit\\server.py"));  // under the current folder
}
