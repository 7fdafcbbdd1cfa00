// The Windows side of the installer: the platform the core steps run on, built with
// Win32 alone, and the entry point.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installer.h"
#include "payload_ids.h"
#include "text.h"

namespace {

using tvl::Err;

// Converts UTF-8 to a wide string through tvl's UTF-16 form. On Windows wchar_t is 16 bits, so the
// code units are copied one for one.
std::wstring w(const std::string& s) {
    const std::u16string u = tvl::u16(s).str();
    return std::wstring(u.begin(), u.end());
}

// The reverse of w: reads exactly len UTF-16 code units and returns UTF-8. Because of len, buffers
// without a terminator, such as FormatMessage output, work too.
std::string n(const wchar_t* s, size_t len) {
    return tvl::utf8(std::u16string(reinterpret_cast<const char16_t*>(s), len));
}
std::string n(const std::wstring& s) { return n(s.data(), s.size()); }

// The system's own description of an error code, in the user's language.
std::string sysMessage(DWORD code) {
    wchar_t* buf = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its pointer through &buf,
    // hence the cast. Language 0 lets the system choose. len is 0 when the code has no text.
    DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    // System messages end with a line break, which trimSpace removes so the text fits inside a
    // longer line. Codes without text fall back to the number.
    std::string m = len ? tvl::trimSpace(n(buf, len)) : "Winapi error #" + std::to_string(code);
    // buf stays null when FormatMessage failed, and LocalFree accepts null.
    LocalFree(buf);
    return m;
}

// Reads GetLastError, so call it right after the failing call, before any other Win32 call can
// overwrite the code. The result has the form "open <path>: <system text>".
Err failure(const std::string& op, const std::string& path) {
    return op + " " + path + ": " + sysMessage(GetLastError());
}

std::string_view resource(int id) {
    // Looks up a raw-data resource in the running executable; a missing id gives an empty view.
    // The view points into the loaded module image, so nothing is copied.
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!r) return {};
    HGLOBAL g = LoadResource(nullptr, r);
    if (!g) return {};
    return {static_cast<const char*>(LockResource(g)), SizeofResource(nullptr, r)};
}

HANDLE nullDevice(bool write) {
    // bInheritHandle is TRUE so the handle can be handed to a child process as a standard handle.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &sa, OPEN_EXISTING, 0, nullptr);
}

class WinPlatform : public tvl::Platform {
public:
    void consoleUtf8() override {
        // 65001 is the UTF-8 code page, so the UTF-8 bytes written by out display correctly.
        SetConsoleOutputCP(65001);
        SetConsoleCP(65001);
    }
    void consoleTitle(const std::string& t) override { SetConsoleTitleW(wp(t)); }
    void out(const std::string& bytes) override {
        DWORD done;
        // Writes the bytes unconverted, so how they show depends on the code page set by
        // consoleUtf8.
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                  nullptr);
    }
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        const tvl::U16 t = tvl::u16(text), c = tvl::u16(caption);
        return MessageBoxW(GetConsoleWindow(), reinterpret_cast<const wchar_t*>(t.ptr()),
                           reinterpret_cast<const wchar_t*>(c.ptr()), flags);
    }

    std::optional<std::string> env(const std::string& name) override {
        const std::wstring key = w(name);
        // Cleared first because a result of 0 is ambiguous. A missing variable sets
        // ERROR_ENVVAR_NOT_FOUND, while a variable set to empty also returns 0.
        SetLastError(0);
        DWORD len = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
        if (len == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // The first call returned the size including the terminator; the second returns the
        // characters copied without it. For "abc" that is 4, then 3, so resize drops the trailing
        // null.
        std::wstring v(len, L'\0');
        len = GetEnvironmentVariableW(key.c_str(), v.data(), len);
        v.resize(len);
        return n(v);
    }

    bool exists(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA d;
        // True for files and folders alike; any failure, not only absence, reads as false.
        return GetFileAttributesExW(wp(path), GetFileExInfoStandard, &d) != 0;
    }
    bool isDir(const std::string& path) {
        DWORD a = GetFileAttributesW(wp(path));
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    bool listDir(const std::string& dir, std::vector<std::string>& names) override {
        WIN32_FIND_DATAW d;
        // Enumerates with the "*" pattern and skips "." and "..". Names are appended to what the
        // vector already holds; a folder that can't be opened returns false.
        HANDLE h = FindFirstFileW(w(tvl::joinPath({dir, "*"})).c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return false;
        do {
            std::string name = n(d.cFileName, wcslen(d.cFileName));
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(h, &d));
        FindClose(h);
        return true;
    }
    Err mkdirAll(const std::string& dir) override {
        // An existing folder counts as success, which also ends the recursion at the first
        // existing ancestor.
        if (isDir(dir)) return std::nullopt;
        // The parent is worked out lexically. Recursion stops at an empty result, an unchanged
        // path, a drive or root ending in ':' or '\', or "." and "..", so these are never created.
        const std::string parent = tvl::cleanPath(dir + "\\..");
        if (parent != dir && !parent.empty() && parent.back() != ':' && parent.back() != '\\' &&
            parent != "." && parent != "..")
            if (Err e = mkdirAll(parent)) return e;
        // If CreateDirectory fails but the folder now exists, that is still success. A file with
        // the same name fails with the system's reason.
        if (!CreateDirectoryW(wp(dir), nullptr) && !isDir(dir)) return failure("mkdir", dir);
        return std::nullopt;
    }
    Err writeFile(const std::string& path, std::string_view bytes, bool) override {
        // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others out while
        // writing. The bool argument is ignored here.
        HANDLE h = CreateFileW(wp(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) return failure("open", path);
        for (size_t off = 0; off < bytes.size();) {
            // Each WriteFile is capped at 1<<24 bytes (16 MiB) so the count fits a DWORD whatever
            // the total size. The offset advances by the bytes actually written.
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - off, 1 << 24)), done = 0;
            if (!WriteFile(h, bytes.data() + off, chunk, &done, nullptr)) {
                Err e = failure("write", path);
                CloseHandle(h);
                return e;
            }
            off += done;
        }
        if (!CloseHandle(h)) return failure("close", path);
        return std::nullopt;
    }
    // The result is ignored, so a missing file is not an error.
    void removeFile(const std::string& path) override { DeleteFileW(wp(path)); }
    std::string tempDir() override {
        using Fn = DWORD(WINAPI*)(DWORD, LPWSTR);
        // GetTempPath2W is looked up at run time so the program still loads where kernel32 lacks
        // it. GetTempPathW has the same signature and serves as the fallback.
        Fn get = reinterpret_cast<Fn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
        if (!get) get = GetTempPathW;
        wchar_t buf[MAX_PATH + 2];
        DWORD len = get(MAX_PATH + 1, buf);
        std::string t = n(buf, len);
        while (t.size() > 1 && t.back() == '\\' && t[t.size() - 2] != ':') t.pop_back();
        return t;
    }

    std::string lookPath(const std::string& name) override {
        // Extensions come from PATHEXT, lowercased, with a default list when the variable is
        // unset.
        std::vector<std::string> exts =
            split(asciiLower(env("PATHEXT").value_or(".com;.exe;.bat;.cmd")));
        std::vector<std::string> tries;
        const size_t dot = name.rfind('.');
        // The bare name is tried first only if it has a dot and no backslash; then the name plus
        // each extension. "cmd.exe" tries "cmd.exe", then "cmd.exe.com", and so on.
        if (dot != std::string::npos && name.find('\\') == std::string::npos) tries.push_back(name);
        for (const std::string& e : exts) tries.push_back(name + e);
        // PATH entries are walked in order and the first regular file found wins. An unset PATH
        // yields one empty entry, which the absolute check skips. Returns "" when nothing matches.
        for (std::string dir : split(env("PATH").value_or(""))) {
            if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
            // A relative entry (".", "bin", "C:x") would search the current folder.
            if (!absolute(dir)) continue;
            for (const std::string& t : tries) {
                std::string p = tvl::joinPath({dir, t});
                if (exists(p) && !isDir(p)) return p;
            }
        }
        return "";
    }

    long long nowNanos() override {
        FILETIME ft;
        GetSystemTimePreciseAsFileTime(&ft);
        // Joins the two halves into one 64-bit count of 100-nanosecond ticks.
        unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        // Subtracts the fixed offset between the FILETIME epoch and the Unix epoch, then
        // multiplies by 100 to get nanoseconds.
        return static_cast<long long>(t - 116444736000000000ULL) * 100;
    }

    // run waits for exit and captures the exit code; start does not wait and reports only whether
    // the process started.
    tvl::RunResult run(const tvl::Cmd& c) override { return launch(c, true); }
    Err start(const tvl::Cmd& c) override {
        tvl::RunResult r = launch(c, false);
        if (!r.started) return r.startError;
        return std::nullopt;
    }

    std::vector<tvl::Carried> kitFiles() override {
        // The index lists "<resource id> <path in the carried tree>" a line each.
        std::vector<tvl::Carried> v;
        std::string_view index = resource(TVL_PAYLOAD_INDEX);
        size_t i = 0;
        while (i < index.size()) {
            size_t eol = index.find('\n', i);
            if (eol == std::string_view::npos) eol = index.size();
            std::string line(index.substr(i, eol - i));
            // Moves past the newline. A last line without one ends at the view's end.
            i = eol + 1;
            size_t sp = line.find(' ');
            // Lines without a space, blank ones included, are skipped.
            if (sp == std::string::npos) continue;
            // atoi reads the leading digits as the resource id: "210 payload/app/server.py" maps
            // resource 210 to that path. An unknown id gives an empty view.
            v.push_back({line.substr(sp + 1), resource(std::atoi(line.c_str()))});
        }
        return v;
    }
    std::string_view icon() override { return resource(TVL_PAYLOAD_ICON); }
    std::string_view pythonInstaller() override { return resource(TVL_PAYLOAD_PYTHON); }

    [[noreturn]] void exitProcess(int status) override { ExitProcess(status); }

private:
    // Keeps converted strings alive for the duration of the call that uses them.
    const wchar_t* wp(const std::string& s) {
        // Overwritten on every call, so each returned pointer stays valid only until the next wp
        // call.
        held_ = w(s);
        return held_.c_str();
    }
    // Splits on ';' and keeps empty fields, always returning at least one element: "" gives {""},
    // and "a;;b" gives {"a","","b"}.
    static std::vector<std::string> split(const std::string& s) {
        std::vector<std::string> v;
        size_t i = 0;
        for (size_t j; (j = s.find(';', i)) != std::string::npos; i = j + 1) v.push_back(s.substr(i, j - i));
        v.push_back(s.substr(i));
        return v;
    }
    static std::string asciiLower(const std::string& s) { return tvl::asciiLower(s); }
    // Absolute means a drive letter plus a separator ("C:\", "C:/") or a doubled leading separator
    // ("\\server"). "C:x" and "\x" are not absolute.
    static bool absolute(const std::string& p) {
        return (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) ||
               (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'));
    }

    tvl::RunResult launch(const tvl::Cmd& c, bool wait) {
        tvl::RunResult r;
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        // Standard input always reads from NUL. The second NUL handle takes whichever output
        // streams are not captured.
        HANDLE in = nullDevice(false), nul = nullDevice(true), rd = nullptr, wr = nullptr;
        if (c.out != tvl::Out::Null) {
            // Only the write end is passed to the child; the read end is made non-inheritable.
            CreatePipe(&rd, &wr, &sa, 0);
            SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
        }
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        // Out::Null sends both streams to NUL, Merge sends both to the pipe, and any other value
        // captures stdout only.
        si.hStdOutput = c.out == tvl::Out::Null ? nul : wr;
        si.hStdError = c.out == tvl::Out::Merge ? wr : nul;
        DWORD flags = CREATE_UNICODE_ENVIRONMENT;
        if (c.hidden) {
            si.dwFlags |= STARTF_USESHOWWINDOW;
            si.wShowWindow = SW_HIDE;
            // CREATE_NO_WINDOW keeps a console program from opening a console; SW_HIDE covers
            // programs that create a window.
            flags |= CREATE_NO_WINDOW;
        }
        std::wstring app = w(c.program), line = w(tvl::commandLine(c.program, c.args)), dir = w(c.dir);
        PROCESS_INFORMATION pi{};
        // A program containing a backslash is passed as the exact application name. Otherwise null
        // lets CreateProcessW take it from the command line's first token. line.data() is used
        // because CreateProcessW may write into the command-line buffer.
        const bool full = c.program.find('\\') != std::string::npos;
        BOOL ok = CreateProcessW(full ? app.c_str() : nullptr, line.data(), nullptr, nullptr, TRUE, flags,
                                 nullptr, c.dir.empty() ? nullptr : dir.c_str(), &si, &pi);
        // Saved before the CloseHandle calls, which may change the last error, and restored just
        // before failure reads it.
        DWORD startErr = GetLastError();
        CloseHandle(in);
        CloseHandle(nul);
        // The parent's copy of the write end must be closed; otherwise ReadFile below would never
        // see end-of-pipe.
        if (wr) CloseHandle(wr);
        if (!ok) {
            if (rd) CloseHandle(rd);
            SetLastError(startErr);
            r.startError = *failure("start", c.program);
            return r;
        }
        r.started = true;
        if (rd) {
            char buf[4096];
            DWORD got;
            while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got) r.output.append(buf, got);
            CloseHandle(rd);
        }
        if (wait) {
            WaitForSingleObject(pi.hProcess, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(pi.hProcess, &code);
            // Codes above INT_MAX, such as 0xC0000005, become negative here.
            r.exitCode = static_cast<int>(code);
        }
        // These handles are closed in both modes; without waiting, the child keeps running on its
        // own.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return r;
    }

    std::wstring held_;
};

}  // namespace

// Builds the Windows platform, runs the installer on it and returns its status as the process exit
// code.
int wmain() {
    WinPlatform platform;
    return tvl::Installer(platform).main();
}
