// The hidden PowerShell runner and the folder choice built on it.
#include "harness.h"
#include "scripts.h"

namespace {
// Every script the runner writes starts with these bytes: the UTF-8 byte-order mark, a line making
// any PowerShell error stop the script, and a line switching console output to UTF-8. 3 + 30 + 48
// bytes give the 81 asserted below, and the scripts tests cut that many off to compare only the
// body.
const std::string PROLOGUE = "\xEF\xBB\xBF$ErrorActionPreference='Stop'\n[Console]::OutputEncoding=[Text.Encoding]::UTF8\n";
}

TEST(Ps, WritesRunsAndRemovesTheScript) {
    World w;
    auto& f = w.f;
    ASSERT_EQ(PROLOGUE.size(), 81u);
    // Exit code 0 with output padded by CR, LF and spaces; ps trims both ends before returning it.
    w.psReplies = {{0, "\r\n D:\\Турнир\\Тест \r\n"}};
    tvl::PsResult r = w.inst.ps("Write-Output 'x'\n");
    EXPECT_EQ(r.output, "D:\\Турнир\\Тест");
    EXPECT_FALSE(r.err);
    ASSERT_EQ(f.scripts.size(), 1u);
    // The body follows the prologue unchanged, its own trailing newline kept.
    EXPECT_EQ(f.scripts[0], PROLOGUE + "Write-Output 'x'\n");
    // Each World yields this same temporary name, so the failure cases below can assert it too.
    const std::string file = TEMP + "\\tavlora-setup-1700000000123456789.ps1";
    EXPECT_EQ(f.runs[0].program, PWSH);
    EXPECT_EQ(f.runs[0].args, (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", file}));
    EXPECT_TRUE(f.runs[0].hidden);
    EXPECT_EQ(f.runs[0].out, tvl::Out::Merge);
    // The script file is gone once PowerShell has returned.
    EXPECT_FALSE(f.has(file));
}

TEST(Ps, FailuresComeBackAsErrors) {
    {
        World w;  // the script fails: error with PowerShell's message, file still removed
        w.psReplies = {{1, "Add-Type : нет сборки\r\n"}};
        tvl::PsResult r = w.inst.ps("Add-Type x");
        // A nonzero exit becomes err in the form "exit status N", while output still carries the
        // trimmed message.
        EXPECT_EQ(r.err, "exit status 1");
        EXPECT_EQ(r.output, "Add-Type : нет сборки");
        EXPECT_FALSE(w.f.has(TEMP + "\\tavlora-setup-1700000000123456789.ps1"));
    }
    {
        World w;  // temporary folder unwritable: PowerShell is not started
        // With the temporary folder deleted, writing the script fails: the error names the path
        // and carries the system message, and no process is run.
        std::filesystem::remove_all(w.f.host(TEMP));
        tvl::PsResult r = w.inst.ps("x");
        EXPECT_EQ(r.err, "open " + TEMP + "\\tavlora-setup-1700000000123456789.ps1: The system cannot find the path specified.");
        EXPECT_TRUE(w.f.runs.empty());
    }
    {
        World w;  // no PowerShell on the search path
        w.f.paths.erase("powershell.exe");
        tvl::PsResult r = w.inst.ps("x");
        EXPECT_EQ(r.err, "exec: \"powershell.exe\": executable file not found in %PATH%");
        EXPECT_EQ(r.output, "");
        EXPECT_FALSE(w.f.has(TEMP + "\\tavlora-setup-1700000000123456789.ps1"));
    }
}

TEST(ChooseDir, Answers) {
    struct Case {
        const char* name;
        int answer;
        std::vector<PsReply> ps;
        std::string want;
        size_t scripts;
    } cases[] = {
        {"yes keeps the folder", 6, {}, DIR, 0},
        {"browsed", 7, {{0, "D:\\Турнир\r\n"}}, "D:\\Турнир\\Tavlora-Kit", 1},
        {"drive root", 7, {{0, "D:\\"}}, "D:\\Tavlora-Kit", 1},
        {"a folder already named for the kit", 7, {{0, "E:\\Tavlora-Kit"}}, "E:\\Tavlora-Kit\\Tavlora-Kit", 1},
        {"cancelled", 7, {{0, ""}}, DIR, 1},
        {"box not shown", 0, {{0, "F:\\x"}}, "F:\\x\\Tavlora-Kit", 1},
        {"script failed", 7, {{1, "Add-Type : ошибка"}}, DIR, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // 6 and 7 are the Win32 IDYES and IDNO results. "Yes" keeps the offered folder and runs no
        // script; any other answer, 0 included, opens the folder browser.
        w.f.answers = {c.answer};
        w.psReplies.assign(c.ps.begin(), c.ps.end());
        // A chosen folder always gets Tavlora-Kit appended, even a drive root or a folder already
        // so named. Empty output (cancel) or a failed script falls back to the offered folder.
        EXPECT_EQ(w.inst.chooseDir(DIR), c.want);
        EXPECT_EQ(w.f.boxes.size(), 1u);
        EXPECT_EQ(w.f.scripts.size(), c.scripts);
        EXPECT_EQ(w.f.console, "");
        if (c.scripts) {
            // The dialog writes SelectedPath only when closed with OK, so a cancel reaches
            // chooseDir as empty output.
            EXPECT_EQ(w.f.scripts[0],
                      PROLOGUE +
                          "Add-Type -AssemblyName System.Windows.Forms\n"
                          "$f=New-Object System.Windows.Forms.FolderBrowserDialog\n"
                          "$f.Description='Папка для программы «Тавлора»'\n"
                          "$f.ShowNewFolderButton=$true\n"
                          "if($f.ShowDialog() -eq 'OK'){ Write-Output $f.SelectedPath }");
        }
    }
}
