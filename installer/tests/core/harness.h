// A standard machine for the step tests: PowerShell and cmd.exe on the search path, the
// eight kit files carried, an optional Python, and a stand-in Python installer.
#pragma once
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "installer.h"

inline const std::string HOME = "C:\\Users\\Иван";
inline const std::string DIR = HOME + "\\Tavlora-Kit";
inline const std::string TEMP = HOME + "\\AppData\\Local\\Temp";
inline const std::string PY313 = HOME + "\\AppData\\Local\\Programs\\Python\\Python313\\python.exe";
inline const std::string PY315 = HOME + "\\AppData\\Local\\Programs\\Python\\Python315\\python.exe";
inline const std::string PWSH = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
inline const std::string CMD = "C:\\Windows\\system32\\cmd.exe";
inline const std::string PYSETUP = TEMP + "\\python-3.15.2-amd64.exe";

inline const std::string BANNER =
    "==============================================================\n"
    "  Установка: Тавлора\n"
    "  Разработчик: Квендарь, тел. +7 900 000-00-00\n"
    "==============================================================\n"
    "\n";

struct PsReply {
    int exit = 0;
    std::string output;
};

struct World {
    FakePlatform f;
    tvl::Installer inst{f};
    std::deque<PsReply> psReplies;  // one per PowerShell call; default exit 0, silent
    int pyInstallerExit = 0;
    bool pyInstallerInstalls = true;
    std::string pyInstallerSaw;  // bytes of the temporary copy when it ran

    World() {
        f.paths = {{"powershell.exe", PWSH}, {"cmd.exe", CMD}};
        f.handlers[PWSH] = [this](const tvl::Cmd&) {
            tvl::RunResult r;
            r.started = true;
            if (!psReplies.empty()) {
                r.exitCode = psReplies.front().exit;
                r.output = psReplies.front().output;
                psReplies.pop_front();
            }
            return r;
        };
        f.handlers[PYSETUP] = [this](const tvl::Cmd&) {
            pyInstallerSaw = f.read(PYSETUP);
            if (pyInstallerInstalls) f.python(PY315);
            tvl::RunResult r;
            r.started = true;
            r.exitCode = pyInstallerExit;
            return r;
        };
        // Carried in no particular order: the step sorts them.
        f.kit = {{"payload/app/start.command", "#!/bin/bash\n"},
                 {"payload/app/server.py", "print('server')\n"},
                 {"payload/app/index.html", "<!doctype html>"},
                 {"payload/app/LICENZIYA.txt", "Лицензия\r\n"},
                 {"payload/app/start.bat", "@echo off\r\n"},
                 {"payload/app/shablon-zayavki.xlsx", std::string("PK\3\4\0\0", 6)},
                 {"payload/app/README.txt", "Тавлора — работа в своей сети (в зале)\r\n"},
                 {"payload/app/razreshit-v-brandmauere.bat", "@echo off\r\n"}};
    }

    // Runs main(); returns its exit status, or the status fail() ended the process with.
    int run(std::initializer_list<int> answers) {
        f.answers.assign(answers);
        try {
            return inst.main();
        } catch (const Exited& e) {
            return e.status;
        }
    }
    std::vector<unsigned> flags() const {
        std::vector<unsigned> v;
        for (const Box& b : f.boxes) v.push_back(b.flags);
        return v;
    }
};
