// The scripts the installer generates: the kit's launcher and uninstaller, and the
// PowerShell bodies it runs for the folder browser, shortcuts and the firewall.
#pragma once
#include <string>

namespace tvl {

// The per-user uninstall key as PowerShell's registry provider names it.
std::string regKey();

// Texts with LF line breaks; the writer converts batch files with crlf().
std::string startBat(const std::string& pyPath);
std::string udalitBat();
std::string udalitPs1();  // begins with the UTF-8 byte-order mark

std::string browseScript();
std::string shortcutsScript(const std::string& installDir);
std::string firewallScript(const std::string& installDir);

// Batch text that reads back as exactly `s` inside a quoted `set`: only % needs doubling.
std::string batchLiteral(const std::string& s);

}  // namespace tvl
