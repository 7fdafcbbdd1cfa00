// What the installer needs from the operating system. The core steps talk only to this
// interface; the Windows layer implements it with Win32, the tests with a fake.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvl {

// An error is its description; no value means success.
using Err = std::optional<std::string>;

// Where a child's output goes.
enum class Out {
    Null,     // standard output and error to the null device
    Capture,  // standard output captured, standard error to the null device
    Merge,    // standard output and error captured together, in the order written
};

struct Cmd {
    std::string program;             // full path of the program to start
    std::vector<std::string> args;   // arguments after the program name
    bool hidden = false;             // no window at all, not even for a console program
    Out out = Out::Null;
    std::string dir;                 // working folder; empty means the installer's own
};

struct RunResult {
    bool started = false;
    int exitCode = 0;
    std::string output;      // raw bytes the child wrote (Capture / Merge)
    std::string startError;  // why it could not be started
    Err err() const {
        if (!started) return startError;
        // Windows exit codes are unsigned: a crash reads 3221225477, not a negative number.
        if (exitCode != 0) return "exit status " + std::to_string(static_cast<unsigned>(exitCode));
        return std::nullopt;
    }
};

// One file of the carried tree ("payload/app/...").
struct Carried {
    std::string path;
    std::string_view bytes;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Console: code pages to UTF-8 (results ignored), the title, one raw write to stdout.
    virtual void consoleUtf8() = 0;
    virtual void consoleTitle(const std::string& title) = 0;
    virtual void out(const std::string& bytes) = 0;
    // Shows a message box owned by the console window; returns what the system returned.
    virtual int messageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;

    virtual std::optional<std::string> env(const std::string& name) = 0;

    // File system (paths are Windows paths).
    virtual bool exists(const std::string& path) = 0;  // the file-status query succeeds
    virtual bool listDir(const std::string& dir, std::vector<std::string>& names) = 0;
    virtual Err mkdirAll(const std::string& dir) = 0;
    virtual Err writeFile(const std::string& path, std::string_view bytes, bool executable) = 0;
    virtual void removeFile(const std::string& path) = 0;
    virtual std::string tempDir() = 0;  // without a trailing backslash

    // Full path of a program found in the folders of PATH (with PATHEXT), never the
    // current folder; empty when not found.
    virtual std::string lookPath(const std::string& name) = 0;

    virtual long long nowNanos() = 0;  // since 1970-01-01 00:00:00 UTC

    virtual RunResult run(const Cmd& cmd) = 0;  // starts and waits
    virtual Err start(const Cmd& cmd) = 0;      // starts, does not wait

    // The carried data.
    virtual std::vector<Carried> kitFiles() = 0;
    virtual std::string_view icon() = 0;
    virtual std::string_view pythonInstaller() = 0;

    [[noreturn]] virtual void exitProcess(int status) = 0;
};

}  // namespace tvl
