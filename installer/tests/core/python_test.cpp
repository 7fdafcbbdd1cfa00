// Where the installer looks for Python, in which order, and what it accepts.
#include "harness.h"

namespace {
// Per-user install root; the search builds it from LOCALAPPDATA, which in World resolves to this
// path.
const std::string PROGS = HOME + "\\AppData\\Local\\Programs\\Python\\";
const std::string PF = "C:\\Program Files\\";
}

TEST(FindPython, CandidateOrder) {
    World w;
    auto& f = w.f;
    // python314 is absent from the expected list and Python3-bad is present, so the folder pattern
    // is case-sensitive on its Python prefix and takes any suffix after it.
    for (const char* d : {"Python310", "Python313", "Python39", "python314", "Python3-bad"})
        f.put(PROGS + d + "\\python.exe", "exe");
    f.put(PROGS + "Python312\\readme.txt");  // a folder without python.exe counts for nothing
    // A file named Python.EXE.txt does not count as python.exe.
    f.put(PROGS + "Python311\\Python.EXE.txt");
    f.put(PF + "Python311\\python.exe", "exe");
    f.put(PF + "Python3\\python.exe", "exe");
    f.put("C:\\Python38\\python.exe", "exe");
    f.paths["py"] = "C:\\Windows\\py.exe";
    // The py launcher is asked for Python 3's sys.executable, run hidden with its output captured.
    f.handlers["C:\\Windows\\py.exe"] = [](const tvl::Cmd& c) {
        EXPECT_EQ(c.args, (std::vector<std::string>{"-3", "-c", "import sys;print(sys.executable)"}));
        EXPECT_TRUE(c.hidden);
        EXPECT_EQ(c.out, tvl::Out::Capture);
        tvl::RunResult r;
        r.started = true;
        r.output = "  D:\\Py\\python.exe\r\n";
        return r;
    };
    // The search path's python is listed even when it is the store alias; findPython rejects that
    // later.
    f.paths["python"] = HOME + "\\AppData\\Local\\Microsoft\\WindowsApps\\python.exe";
    // Order: per-user folders, Program Files, C:\Python3x, the launcher's trimmed answer, then
    // python from the search path. Within a group, names sort in descending byte order: Python39,
    // Python313, Python310, Python3-bad, because '9' > '1' and '-' sorts below the digits.
    EXPECT_EQ(w.inst.pythonCandidates(),
              (std::vector<std::string>{PROGS + "Python39\\python.exe", PROGS + "Python313\\python.exe",
                                        PROGS + "Python310\\python.exe", PROGS + "Python3-bad\\python.exe",
                                        PF + "Python311\\python.exe", PF + "Python3\\python.exe",
                                        "C:\\Python38\\python.exe", "D:\\Py\\python.exe",
                                        HOME + "\\AppData\\Local\\Microsoft\\WindowsApps\\python.exe"}));
}

TEST(FindPython, FirstAcceptedWinsAndLaterOnesAreNotStarted) {
    World w;
    auto& f = w.f;
    // f.python places an executable whose every run prints the given reply; the default reply
    // passes the probe.
    f.python(PROGS + "Python37\\python.exe", "False\r\n");  // too old: probe says False
    f.python(PROGS + "Python312\\python.exe");
    f.python(PF + "Python311\\python.exe");
    // Python37 runs and fails the probe, Python312 passes and ends the search, so the Program
    // Files copy is never started.
    EXPECT_EQ(w.inst.findPython(), PROGS + "Python312\\python.exe");  // per-user before all-users
    EXPECT_EQ(f.ran(), (std::vector<std::string>{
                           PROGS + "Python37\\python.exe -c import sys;print(sys.version_info[:2]>=(3,8))",
                           PROGS + "Python312\\python.exe -c import sys;print(sys.version_info[:2]>=(3,8))"}));
    EXPECT_TRUE(f.runs[1].hidden);
    EXPECT_EQ(f.runs[1].out, tvl::Out::Capture);
}

TEST(FindPython, LauncherAnswerIsTheCandidateNotTheLauncher) {
    World w;
    auto& f = w.f;
    const std::string real = "D:\\Tools\\Python315\\python.exe";
    f.python(real);
    f.paths["py"] = "C:\\Windows\\py.exe";
    f.python("C:\\Windows\\py.exe", real + "\r\n");
    // The launcher only names a path; that path is probed and returned, never py.exe itself.
    EXPECT_EQ(w.inst.findPython(), real);
}

TEST(FindPython, RejectionsTable) {
    struct Case {
        const char* name;
        std::function<void(FakePlatform&)> arrange;
    } cases[] = {
        {"only the store alias",
         [](FakePlatform& f) {
             // The alias is recognised whatever the case of WINDOWSAPPS.
             const std::string alias = HOME + "\\AppData\\Local\\Microsoft\\WINDOWSAPPS\\python.exe";
             f.python(alias);
             f.paths["python"] = alias;
         }},
        {"lower-case folder name", [](FakePlatform& f) { f.python(PROGS + "python313\\python.exe"); }},
        {"probe says False", [](FakePlatform& f) { f.python(PROGS + "Python37\\python.exe", "False"); }},
        {"probe answers true in the wrong case",
         [](FakePlatform& f) { f.python(PROGS + "Python313\\python.exe", "true"); }},
        {"probe fails",
         [](FakePlatform& f) {
             f.put(PROGS + "Python313\\python.exe");
             // A nonzero exit rejects the candidate even though it printed True.
             f.handlers[PROGS + "Python313\\python.exe"] = [](const tvl::Cmd&) {
                 tvl::RunResult r;
                 r.started = true;
                 r.exitCode = 1;
                 r.output = "True";
                 return r;
             };
         }},
        {"launcher without Python 3",
         [](FakePlatform& f) {
             f.paths["py"] = "C:\\Windows\\py.exe";
             f.handlers["C:\\Windows\\py.exe"] = [](const tvl::Cmd&) {
                 tvl::RunResult r;
                 r.started = true;
                 // Exit 103 discards the launcher's answer, here its own path.
                 r.exitCode = 103;
                 r.output = "C:\\Windows\\py.exe";
                 return r;
             };
         }},
        {"launcher prints nothing", [](FakePlatform& f) {
             f.paths["py"] = "C:\\Windows\\py.exe";
             // Output that trims to nothing adds no candidate.
             f.python("C:\\Windows\\py.exe", "\r\n");
         }},
        {"python on the path is gone", [](FakePlatform& f) { f.paths["python"] = "C:\\Gone\\python.exe"; }},
        {"no environment at all", [](FakePlatform& f) {
             // With no variables, neither LOCALAPPDATA nor ProgramFiles can be expanded.
             f.envs.clear();
             f.put("C:\\Program Files\\Python313\\python.exe");  // unreachable without ProgramFiles
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        c.arrange(w.f);
        // Each arrangement leaves no acceptable interpreter, so findPython returns an empty
        // string.
        EXPECT_EQ(w.inst.findPython(), "");
    }
}

TEST(FindPython, UnsetVariableLeavesThePatternRelative) {
    World w;
    auto& f = w.f;
    f.envs.erase("LOCALAPPDATA");
    // With LOCALAPPDATA unset its part drops out of the pattern, leaving a path relative to the
    // current folder, which is found and returned as is.
    f.python("Programs\\Python\\Python312\\python.exe");  // under the current folder
    EXPECT_EQ(w.inst.findPython(), "Programs\\Python\\Python312\\python.exe");
}
