// A platform for the core tests: scripted answers, recorded calls, and a temporary
// folder standing in for the disk ("C:\a\b" lives at <root>/C/a/b).
#pragma once
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"

namespace fs = std::filesystem;

// Thrown by exitProcess so a test can stop a run without ending the test binary; status carries
// the code passed in.
struct Exited {
    int status;
};

struct Box {
    std::string text, caption;
    unsigned flags;
    std::string consoleBefore;  // what the console showed when the box appeared
};

class FakePlatform : public tvl::Platform {
public:
    using Handler = std::function<tvl::RunResult(const tvl::Cmd&)>;

    FakePlatform() {
        // mkdtemp fills in the XXXXXX in place and creates the folder, so each instance gets its
        // own root.
        char tmpl[] = "/tmp/tvl-core-XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root + "/cwd");
        envs = {{"USERPROFILE", "C:\\Users\\Иван"},
                {"LOCALAPPDATA", "C:\\Users\\Иван\\AppData\\Local"},
                {"ProgramFiles", "C:\\Program Files"}};
        // The temp folder exists from the start, so writes into tempDir succeed unless a test
        // removes it.
        fs::create_directories(host(temp));
    }
    // Removes the whole tree, including everything the installer wrote.
    ~FakePlatform() override { fs::remove_all(root); }

    // ---- test-side helpers
    std::string host(const std::string& win) const {
        // Backslashes become slashes, and a drive prefix becomes a folder named by its letter.
        // "C:\a\b" maps to root/C/a/b, and a relative "x\y" to root/cwd/x/y. Letter case is kept,
        // so "c:" and "C:" are different folders.
        std::string p = win;
        for (char& c : p)
            if (c == '\\') c = '/';
        if (p.size() >= 2 && p[1] == ':') return root + "/" + p.substr(0, 1) + p.substr(2);
        return root + "/cwd/" + p;
    }
    void put(const std::string& win, const std::string& bytes = "") {
        // Parent folders are created first, so any path can be seeded; the contents default to
        // empty.
        fs::create_directories(fs::path(host(win)).parent_path());
        std::ofstream(host(win), std::ios::binary) << bytes;
    }
    std::string read(const std::string& win) const {
        std::ifstream f(host(win), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool has(const std::string& win) const { return fs::exists(host(win)); }
    // Clears every write bit; writeFile checks for this itself.
    void readOnly(const std::string& win) { chmod(host(win).c_str(), 0444); }
    // An interpreter that answers the version probe with `answer`.
    void python(const std::string& path, const std::string& answer = "True\r\n") {
        put(path, "exe");
        // Keyed by the exact path string, so a run with any other spelling finds no handler. The
        // result reports a start, with answer as its output.
        handlers[path] = [answer](const tvl::Cmd&) {
            tvl::RunResult r;
            r.started = true;
            r.output = answer;
            return r;
        };
    }
    // Commands run, as "program arg arg".
    std::vector<std::string> ran() const {
        std::vector<std::string> v;
        for (const tvl::Cmd& c : runs) {
            std::string s = c.program;
            for (const std::string& a : c.args) s += " " + a;
            v.push_back(s);
        }
        return v;
    }

    // ---- recorded and scripted state
    std::string root;
    std::string temp = "C:\\Users\\Иван\\AppData\\Local\\Temp";
    std::map<std::string, std::string> envs;
    std::map<std::string, std::string> paths;  // lookPath answers
    std::map<std::string, Handler> handlers;    // by program path
    std::deque<int> answers;                    // message-box results, in order
    std::vector<Box> boxes;
    std::string console;
    std::vector<tvl::Cmd> runs, starts;
    std::vector<std::string> scripts;  // contents of each PowerShell script when run
    std::vector<std::pair<std::string, std::string>> kit;
    std::string iconBytes = "ICON", pyInstallerBytes = "PYINSTALLER";
    long long clock = 1700000000123456789LL;
    bool utf8 = false;
    std::string title;

    // ---- the platform
    void consoleUtf8() override { utf8 = true; }
    void consoleTitle(const std::string& t) override { title = t; }
    void out(const std::string& bytes) override { console += bytes; }
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        // Stores the console text at the moment the box appears, so tests can check what was
        // printed before it. With no scripted answers left, it returns 0.
        boxes.push_back({text, caption, flags, console});
        if (answers.empty()) return 0;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> env(const std::string& name) override {
        auto it = envs.find(name);
        if (it == envs.end()) return std::nullopt;
        return it->second;
    }
    bool exists(const std::string& path) override {
        struct stat st;
        return ::stat(host(path).c_str(), &st) == 0;
    }
    bool listDir(const std::string& dir, std::vector<std::string>& names) override {
        std::error_code ec;
        fs::directory_iterator it(host(dir), ec);
        if (ec) return false;
        // directory_iterator never yields "." or ".."; its order is unspecified.
        for (const auto& e : it) names.push_back(e.path().filename().string());
        return true;
    }
    tvl::Err mkdirAll(const std::string& dir) override {
        std::error_code ec;
        fs::create_directories(host(dir), ec);
        // A file in the way either sets an error or fails the is_directory check; both give one
        // fixed message.
        if (ec || !fs::is_directory(host(dir))) return "mkdir " + dir + ": file exists";
        return std::nullopt;
    }
    tvl::Err writeFile(const std::string& path, std::string_view bytes, bool) override {
        // Root may write anything on Linux; a read-only file refuses like on Windows.
        struct stat st;
        // A root user ignores permission bits, so a file with no write bit is refused here
        // explicitly, with Windows wording.
        if (::stat(host(path).c_str(), &st) == 0 && !(st.st_mode & 0222))
            return "open " + path + ": Access is denied.";
        std::ofstream f(host(path), std::ios::binary | std::ios::trunc);
        // A missing parent folder makes the open fail, reported with Windows wording.
        if (!f) return "open " + path + ": The system cannot find the path specified.";
        f.write(bytes.data(), bytes.size());
        return std::nullopt;
    }
    void removeFile(const std::string& path) override { fs::remove(host(path)); }
    std::string tempDir() override { return temp; }
    std::string lookPath(const std::string& name) override {
        auto it = paths.find(name);
        return it == paths.end() ? "" : it->second;
    }
    // Each call returns a value one higher than the last, so no two timestamps are equal.
    long long nowNanos() override { return clock++; }
    tvl::RunResult run(const tvl::Cmd& c) override {
        runs.push_back(c);
        // For a PowerShell run with five arguments, the script file at args[4] is read now, while
        // it exists, so tests still see it if it is removed later.
        if (c.program == paths["powershell.exe"] && c.args.size() == 5) scripts.push_back(read(c.args[4]));
        auto it = handlers.find(c.program);
        if (it == handlers.end()) {
            tvl::RunResult r;
            // Programs without a handler don't start: started keeps its default, and the error
            // reads as a missing file.
            r.startError = "exec: \"" + c.program + "\": file does not exist";
            return r;
        }
        return it->second(c);
    }
    tvl::Err start(const tvl::Cmd& c) override {
        // Every start succeeds and is only recorded.
        starts.push_back(c);
        return std::nullopt;
    }
    std::vector<tvl::Carried> kitFiles() override {
        std::vector<tvl::Carried> v;
        for (const auto& [path, bytes] : kit) v.push_back({path, bytes});
        return v;
    }
    std::string_view icon() override { return iconBytes; }
    std::string_view pythonInstaller() override { return pyInstallerBytes; }
    // Throws instead of ending the process; World::run catches it and returns the status.
    [[noreturn]] void exitProcess(int status) override { throw Exited{status}; }
};
