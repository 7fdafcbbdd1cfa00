// Answers the installer's message boxes in the wine run, as a user would click them.
// Usage: answer.exe <log> <answer>...   (answer: ok, cancel, yes, no, or watch)
// For each answer it waits for the next dialog captioned "Установка — Тавлора", appends
// "<caption>\x1f<text>\x1f<buttons>\x1f<icon>\x1e" to the log, clicks the button (with
// "watch" it leaves the answer to the keyboard) and waits for the box to close. Gives up
// (exit 3) when a box does not come or go within 60 s.
#include "common.h"

namespace {

const wchar_t CAPTION[] = L"Установка — Тавлора";

BOOL CALLBACK find(HWND h, LPARAM out) {
    wchar_t cls[64], title[128];
    GetClassNameW(h, cls, 64);
    GetWindowTextW(h, title, 128);
    if (lstrcmpW(cls, L"#32770") == 0 && lstrcmpW(title, CAPTION) == 0 && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(out) = h;
        return FALSE;
    }
    return TRUE;
}

std::wstring text(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::wstring s(n + 1, L'\0');
    s.resize(GetWindowTextW(h, s.data(), n + 1));
    return s;
}

std::string iconName(HWND dlg) {
    HWND st = GetDlgItem(dlg, 0x440);
    if (!st) return "none";
    HICON ic = (HICON)SendMessageW(st, STM_GETICON, 0, 0);
    if (ic == LoadIconW(nullptr, IDI_INFORMATION)) return "information";
    if (ic == LoadIconW(nullptr, IDI_QUESTION)) return "question";
    if (ic == LoadIconW(nullptr, IDI_ERROR)) return "error";
    if (ic == LoadIconW(nullptr, IDI_WARNING)) return "warning";
    return "other";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring log = argv[1];
    for (int i = 2; i < argc; i++) {
        HWND dlg = nullptr;
        for (int t = 0; t < 600 && !dlg; t++) {
            EnumWindows(find, reinterpret_cast<LPARAM>(&dlg));
            if (!dlg) Sleep(100);
        }
        if (!dlg) return 3;
        Sleep(200);  // let the box finish drawing its controls
        std::string buttons;
        const struct { int id; const char* name; } all[] = {{IDOK, "ok"}, {IDCANCEL, "cancel"}, {IDYES, "yes"}, {IDNO, "no"}};
        for (const auto& b : all)
            if (GetDlgItem(dlg, b.id)) buttons += std::string(buttons.empty() ? "" : ",") + b.name;
        writeAll(log, utf8(text(dlg)) + "\x1f" + utf8(text(GetDlgItem(dlg, 0xFFFF))) + "\x1f" + buttons + "\x1f" +
                          iconName(dlg) + "\x1e", true);
        int id = 0;
        for (const auto& b : all)
            if (lstrcmpiW(argv[i], std::wstring(b.name, b.name + strlen(b.name)).c_str()) == 0) id = b.id;
        if (id) PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
        for (int t = 0; t < 600 && IsWindow(dlg); t++) Sleep(100);
        if (IsWindow(dlg)) return 3;
    }
    return 0;
}
