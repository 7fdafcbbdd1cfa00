// The installer's sequence and its steps, on top of an abstract platform.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "platform.h"

namespace tvl {

// Message-box flags and answers (the values the system uses).
enum : unsigned {
    MB_OK_ = 0x0, MB_OKCANCEL_ = 0x1, MB_YESNO_ = 0x4,
    MB_ICONERROR_ = 0x10, MB_ICONQUESTION_ = 0x20, MB_ICONINFORMATION_ = 0x40,
    MB_SETFOREGROUND_ = 0x10000,
};
enum : int { IDOK_ = 1, IDYES_ = 6 };

struct PsResult {
    std::string output;  // trimmed
    Err err;
};

class Installer {
public:
    explicit Installer(Platform& p) : p_(p) {}

    // The whole run; returns the exit status (0) unless fail() ended the process.
    int main();

    // Steps.
    std::string chooseDir(const std::string& proposed);
    std::string findPython();
    std::vector<std::string> pythonCandidates();
    bool pyOK(const std::string& path);
    std::string installPython();
    void copyApp(const std::string& dir);
    void writeBats(const std::string& dir, const std::string& pyPath);
    void shortcuts(const std::string& dir);
    void firewall(const std::string& dir);

    // Primitives. say() formats %s and %v with the values in order, then adds a line break.
    void say(const std::string& format, std::initializer_list<std::string> values = {});
    int msg(const std::string& text, unsigned flags);
    [[noreturn]] void fail(const std::string& reason);
    PsResult ps(const std::string& body);

private:
    void expandPattern(const std::string& dir, std::vector<std::string>& out);
    Platform& p_;
};

// A child process made to start without any window.
Cmd& hidden(Cmd& c);

// Dialog texts.
std::string confirmText();
std::string folderText(const std::string& dir);
std::string firewallText();
std::string finalText();

}  // namespace tvl
