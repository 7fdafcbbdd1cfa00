// Stands in for Python in the wine run, in three roles chosen by the arguments:
//  - the Python installer ("/passive ..."): records its arguments to <TVL_PY_RECORD>\setup.args,
//    copies itself to %LOCALAPPDATA%\Programs\Python\Python315\python.exe unless
//    TVL_SETUP_INSTALL=0, and exits with TVL_SETUP_EXIT (0, 1602, 3010 ...);
//  - the interpreter: answers the version probe with "True" and the launcher's
//    sys.executable query with its own path;
//  - the hall server start ("server.py"): records the folder and arguments to
//    <TVL_PY_RECORD>\server.txt.
#include "common.h"

static std::wstring self() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return std::wstring(buf, n);
}

int wmain(int argc, wchar_t** argv) {
    const std::wstring rec = envw(L"TVL_PY_RECORD");
    std::wstring args;
    for (int i = 1; i < argc; i++) args += std::wstring(i > 1 ? L"\n" : L"") + argv[i];

    if (argc > 1 && lstrcmpW(argv[1], L"/passive") == 0) {
        if (!rec.empty()) writeAll(rec + L"\\setup.args", utf8(args) + "\n", true);
        STARTUPINFOW si;
        GetStartupInfoW(&si);
        const bool hidden = (si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE;
        if (!rec.empty()) writeAll(rec + L"\\setup.start", hidden ? "hidden" : "shown");
        if (envw(L"TVL_SETUP_INSTALL") != L"0") {
            std::wstring dir = envw(L"LOCALAPPDATA") + L"\\Programs";
            CreateDirectoryW(dir.c_str(), nullptr);
            dir += L"\\Python";
            CreateDirectoryW(dir.c_str(), nullptr);
            dir += L"\\Python315";
            CreateDirectoryW(dir.c_str(), nullptr);
            CopyFileW(self().c_str(), (dir + L"\\python.exe").c_str(), FALSE);
        }
        const std::wstring code = envw(L"TVL_SETUP_EXIT");
        return code.empty() ? 0 : _wtoi(code.c_str());
    }
    if (args == L"-c\nimport sys;print(sys.version_info[:2]>=(3,8))") {
        out("True\r\n");
        return 0;
    }
    if (args == L"-3\n-c\nimport sys;print(sys.executable)") {
        out(utf8(self()) + "\r\n");
        return 0;
    }
    if (argc > 1 && lstrcmpW(argv[1], L"server.py") == 0) {
        wchar_t cwd[MAX_PATH];
        DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
        if (!rec.empty())
            writeAll(rec + L"\\server.txt", utf8(std::wstring(cwd, n)) + "\n" + utf8(self()) + "\n" + utf8(args) + "\n", true);
        return 0;
    }
    return 2;
}
