// Starts cmd.exe with the argument text of TVL_RAW_ARGS exactly as given, as an elevated
// Start-Process hands its -ArgumentList text to the program; waits and returns its exit code.
#include "common.h"

int wmain() {
    wchar_t sys[MAX_PATH];
    GetSystemDirectoryW(sys, MAX_PATH);
    const std::wstring exe = std::wstring(sys) + L"\\cmd.exe";
    std::wstring line = L"\"" + exe + L"\" " + envw(L"TVL_RAW_ARGS");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 99;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
}
