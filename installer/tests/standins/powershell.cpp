// Stands in for powershell.exe in the wine run. Each call copies the script it was given
// to <TVL_PS_RECORD>\ps-N.ps1, its command line to ps-N.args and how it was started
// (window shown or hidden) to ps-N.start; when the test left a ps-N.reply (first line the
// exit code, the rest the output, sent to standard error when it begins "stderr:"), it
// answers with that.
#include "common.h"

int wmain(int argc, wchar_t** argv) {
    const std::wstring dir = envw(L"TVL_PS_RECORD");
    if (dir.empty()) return 0;
    int n = 1;
    while (GetFileAttributesW((dir + L"\\ps-" + std::to_wstring(n) + L".args").c_str()) != INVALID_FILE_ATTRIBUTES)
        n++;
    const std::wstring base = dir + L"\\ps-" + std::to_wstring(n);
    for (int i = 1; i + 1 < argc; i++) {
        std::string script;
        if (lstrcmpiW(argv[i], L"-File") == 0 && readAll(argv[i + 1], script)) writeAll(base + L".ps1", script);
    }
    writeAll(base + L".args", utf8(GetCommandLineW()));
    STARTUPINFOW si;
    GetStartupInfoW(&si);
    const bool hidden = (si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE;
    writeAll(base + L".start", hidden ? "hidden" : "shown");
    std::string reply;
    if (!readAll(base + L".reply", reply)) return 0;
    size_t eol = reply.find('\n');
    int code = atoi(reply.substr(0, eol).c_str());
    std::string text = eol == std::string::npos ? "" : reply.substr(eol + 1);
    if (text.rfind("stderr:", 0) == 0) {
        DWORD done;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data() + 7, (DWORD)text.size() - 7, &done, nullptr);
    } else {
        out(text);
    }
    return code;
}
