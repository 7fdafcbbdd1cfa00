/* Stand-ins for the Windows programs the kit's batch files call (net, netsh,
 * powershell, py, python), for running those batch files in wine's cmd.exe.
 * One program, copied under each name; it acts by the name it was started as.
 *
 * Every call is appended to the file named by STUB_LOG as one UTF-8 line:
 * "<name>|<arguments as received>|<working folder>".
 *
 *   net         succeeds only in an "elevated" process (STUB_ADMIN=1) and
 *               only while STUB_NET_BROKEN is unset (a stopped Server service
 *               makes "net session" fail even with administrator rights)
 *   netsh       exits with STUB_NETSH_RC for "add rule" (default 0), else 0
 *   powershell  plays Start-Process -FilePath X -ArgumentList 'Y' -Verb RunAs:
 *               refuses (exit 1) when STUB_UAC=no, otherwise runs
 *               cmd /c ""X" Y" with STUB_ADMIN=1 and waits for it; X may be
 *               a single-quoted text or $env:NAME
 *   where       looks its argument up on PATH with each PATHEXT ending, prints
 *               the matches and exits 1 when there is none (wine's own where
 *               finds nothing and always exits 0)
 *   py, python  only record the call
 *
 * A chain of more than four elevations is cut off with exit status 99, so a
 * batch file that re-launches itself without end fails instead of hanging. */
#include <windows.h>
#include <wchar.h>
#include <stdio.h>
#include <stdlib.h>

static void logline(const wchar_t *name, const wchar_t *args) {
  wchar_t path[MAX_PATH], cwd[MAX_PATH], line[8192];
  if (!GetEnvironmentVariableW(L"STUB_LOG", path, MAX_PATH)) return;
  GetCurrentDirectoryW(MAX_PATH, cwd);
  _snwprintf(line, 8191, L"%ls|%ls|%ls\n", name, args, cwd);
  line[8191] = 0;
  char out[16384];
  int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, out, sizeof out, NULL, NULL);
  HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD w;
  WriteFile(h, out, n - 1, &w, NULL);
  CloseHandle(h);
}

static int env_is(const wchar_t *var, const wchar_t *value) {
  wchar_t buf[64];
  return GetEnvironmentVariableW(var, buf, 64) && wcscmp(buf, value) == 0;
}

/* The value after "-Name " in a PowerShell command line: 'quoted' or $env:VAR. */
static int option(const wchar_t *cmd, const wchar_t *opt, wchar_t *out, size_t cap) {
  const wchar_t *p = wcsstr(cmd, opt);
  if (!p) return 0;
  p += wcslen(opt);
  while (*p == L' ') p++;
  size_t n = 0;
  if (*p == L'\'') {
    for (p++; *p && n + 1 < cap; p++) {
      if (*p == L'\'') { if (p[1] == L'\'') p++; else break; }
      out[n++] = *p;
    }
    out[n] = 0;
    return 1;
  }
  if (wcsncmp(p, L"$env:", 5) == 0) {
    wchar_t var[128];
    for (p += 5; *p && *p != L' ' && *p != L'"' && n + 1 < 128; p++) var[n++] = *p;
    var[n] = 0;
    return GetEnvironmentVariableW(var, out, (DWORD)cap) > 0;
  }
  return 0;
}

static int where(const wchar_t *name) {
  wchar_t path[8192], exts[512], *ctx1, *ctx2, *dir, *ext, full[MAX_PATH];
  int found = 0;
  if (!GetEnvironmentVariableW(L"PATH", path, 8192)) return 1;
  if (!GetEnvironmentVariableW(L"PATHEXT", exts, 512)) wcscpy(exts, L".COM;.EXE;.BAT;.CMD");
  for (dir = wcstok_s(path, L";", &ctx1); dir; dir = wcstok_s(NULL, L";", &ctx1)) {
    wchar_t e[512];
    wcscpy(e, exts);
    for (ext = wcstok_s(e, L";", &ctx2); ext; ext = wcstok_s(NULL, L";", &ctx2)) {
      _snwprintf(full, MAX_PATH, L"%ls\\%ls%ls", dir, name, ext);
      full[MAX_PATH - 1] = 0;
      if (GetFileAttributesW(full) != INVALID_FILE_ATTRIBUTES) { wprintf(L"%ls\n", full); found = 1; }
    }
  }
  return found ? 0 : 1;
}

int wmain(void) {
  wchar_t self[MAX_PATH], *name, *dot;
  GetModuleFileNameW(NULL, self, MAX_PATH);
  name = wcsrchr(self, L'\\') ? wcsrchr(self, L'\\') + 1 : self;
  if ((dot = wcsrchr(name, L'.')) != NULL) *dot = 0;
  _wcslwr(name);

  /* The arguments: the command line after the program's own name. */
  const wchar_t *cl = GetCommandLineW();
  if (*cl == L'"') { cl = wcschr(cl + 1, L'"'); cl = cl ? cl + 1 : L""; }
  else while (*cl && *cl != L' ') cl++;
  while (*cl == L' ') cl++;
  logline(name, cl);

  if (wcscmp(name, L"where") == 0) {
    wchar_t arg[MAX_PATH];
    size_t n = 0;
    while (cl[n] && cl[n] != L' ' && n + 1 < MAX_PATH) { arg[n] = cl[n]; n++; }
    arg[n] = 0;
    return where(arg);
  }
  if (wcscmp(name, L"net") == 0)
    return env_is(L"STUB_ADMIN", L"1") && !env_is(L"STUB_NET_BROKEN", L"1") ? 0 : 2;
  if (wcscmp(name, L"netsh") == 0) {
    wchar_t rc[16];
    if (wcsstr(cl, L" add ") && GetEnvironmentVariableW(L"STUB_NETSH_RC", rc, 16)) return _wtoi(rc);
    return 0;
  }
  if (wcscmp(name, L"powershell") == 0) {
    wchar_t file[MAX_PATH], args[512] = L"", depth[16] = L"0", cmd[2048];
    if (!wcsstr(cl, L"Start-Process") || !wcsstr(cl, L"RunAs")) return 0;
    if (env_is(L"STUB_UAC", L"no")) {
      fputs("Start-Process : This operation was canceled by the user.\n", stderr);
      return 1;
    }
    if (!option(cl, L"-FilePath", file, MAX_PATH)) return 1;
    option(cl, L"-ArgumentList", args, 512);
    GetEnvironmentVariableW(L"STUB_DEPTH", depth, 16);
    int d = _wtoi(depth) + 1;
    if (d > 4) { logline(L"runaway", file); return 99; }
    _snwprintf(depth, 16, L"%d", d);
    SetEnvironmentVariableW(L"STUB_DEPTH", depth);
    SetEnvironmentVariableW(L"STUB_ADMIN", L"1");
    _snwprintf(cmd, 2048, L"cmd.exe /c \"\"%ls\" %ls\"", file, args);
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD rc = 0;
    GetExitCodeProcess(pi.hProcess, &rc);
    return rc == 99 ? 99 : 0;
  }
  return 0;
}
