// Text helpers shared by the steps: trimming, quoting for PowerShell, batch and the
// Windows command line, UTF-16 conversion and Windows path joining.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace tvl {

// Strips Unicode white space (ASCII spaces, tabs, CR, LF and the other spaces) at both ends.
std::string trimSpace(const std::string& s);
std::string asciiLower(std::string s);

// A PowerShell single-quoted literal: wrapped in ' with every ' (and typographic ‘ ’ ‚ ‛) doubled.
std::string psq(const std::string& s);
// Every LF becomes CR LF.
std::string crlf(const std::string& s);

// UTF-16 copy of a UTF-8 text for wide-character calls. Bytes that are not valid UTF-8
// become U+FFFD. A text holding NUL cannot be converted: ptr() is then null.
class U16 {
public:
    explicit U16(const std::string& utf8);
    const char16_t* ptr() const { return ok_ ? s_.c_str() : nullptr; }
    const std::u16string& str() const { return s_; }
private:
    std::u16string s_;
    bool ok_ = true;
};
U16 u16(const std::string& s);
std::string utf8(const std::u16string& s);

// Windows path rules: one backslash between parts, "." and ".." resolved, "/" read as "\".
std::string cleanPath(const std::string& p);
std::string joinPath(std::initializer_list<std::string> parts);
std::string baseName(const std::string& p);

// One argument for a Windows command line, quoted when it holds white space, a quote or a
// character that cmd.exe would treat as an operator.
std::string quoteArg(const std::string& a);
std::string commandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace tvl
