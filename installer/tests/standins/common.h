// Small helpers shared by the test stand-ins (Windows programs run under wine).
#pragma once
#include <windows.h>

#include <string>

inline std::wstring envw(const wchar_t* name) {
    // 32768 wide characters hold the largest value Windows allows; an unset or empty variable both
    // give an empty string.
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    return n ? std::wstring(buf, n) : std::wstring();
}

inline std::string utf8(const std::wstring& s) {
    // The first call only measures; the second fills a buffer of exactly that size, so empty input
    // gives an empty result.
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
    std::string r(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), r.data(), n, nullptr, nullptr);
    return r;
}

inline bool readAll(const std::wstring& path, std::string& out) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[65536];
    DWORD got;
    // out is cleared only after the open succeeds, so a failed open leaves it untouched; reading
    // stops at the first zero-byte read or error.
    out.clear();
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    CloseHandle(h);
    return true;
}

inline void writeAll(const std::wstring& path, const std::string& bytes, bool append = false) {
    // Append mode creates the file if needed and writes at its end; otherwise the file is created
    // or truncated. A failed open is ignored.
    HANDLE h = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD done;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr);
    CloseHandle(h);
}

inline void out(const std::string& bytes) {
    DWORD done;
    // Raw bytes, no encoding conversion.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), (DWORD)bytes.size(), &done, nullptr);
}
