/*
 * Supplies text helpers built on a small UTF-8 decoder: trimming, ASCII lowercasing, PowerShell
 * and command-line quoting, and UTF-8/UTF-16 conversion. The same decode() serves trimSpace and
 * U16, so both treat malformed bytes alike, one byte at a time. Path helpers normalize Windows
 * paths: joinPath glues parts and passes the result to cleanPath.
 */
#include "text.h"

namespace tvl {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point or -1 for an invalid one.
// `len` receives the number of bytes consumed (1 for an invalid byte).
long decode(const std::string& s, size_t i, size_t& len) {
    // Example: "Ж" is D0 96. The lead byte gives n = 1 and cp = 0x10; the continuation byte then
    // gives (0x10 << 6) | 0x16 = 0x416. Lead bytes C0, C1 and F5 or higher are rejected outright.
    unsigned char c = s[i];
    len = 1;
    int n;
    long cp;
    if (c < 0x80) return c;
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return -1;
    // Every continuation byte must lie inside the string. A truncated sequence is invalid and
    // consumes just its lead byte.
    if (i + n >= s.size()) return -1;
    for (int k = 1; k <= n; k++) {
        unsigned char d = s[i + k];
        if ((d & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (d & 0x3F);
    }
    // overlong forms, surrogates and values past U+10FFFF are invalid
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    len = n + 1;
    return cp;
}

// An invalid byte decodes to -1, which is never a space, so trimming stops at it.
bool isSpace(long cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string trimSpace(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e) {
        size_t len;
        long cp = decode(s, b, len);
        if (!isSpace(cp)) break;
        b += len;
    }
    // walk back to the start of each trailing sequence
    while (e > b) {
        size_t st = e - 1;
        while (st > b && (static_cast<unsigned char>(s[st]) & 0xC0) == 0x80 && e - st < 4) st--;
        size_t len;
        long cp = decode(s, st, len);
        // If the decoded sequence does not end exactly at e, as with a stray continuation byte,
        // trimming stops there.
        if (st + len != e || !isSpace(cp)) break;
        e = st;
    }
    return s.substr(b, e - b);
}

std::string asciiLower(std::string s) {
    // Only ASCII letters change, and multi-byte UTF-8 bytes are never in this range, so Cyrillic
    // text passes through unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string psq(const std::string& s) {
    // PowerShell also ends a single-quoted string on the typographic single quotes
    // U+2018..U+201B (as in a folder named O’Brien): each is doubled like "'".
    std::string r = "'";
    // Example: O'Brien becomes 'O''Brien'.
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\'') {
            r += "''";
        } else if (s.compare(i, 2, "\xE2\x80") == 0 && i + 2 < s.size() &&
                   static_cast<unsigned char>(s[i + 2]) >= 0x98 &&
                   static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
            r += s.substr(i, 3) + s.substr(i, 3);
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r + "'";
}

std::string crlf(const std::string& s) {
    std::string r;
    r.reserve(s.size() + s.size() / 16);
    for (char c : s) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// Conversion carries on past a NUL; only ok_ records it. Above U+FFFF a surrogate pair is
// produced: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 +
// 0x200).
U16::U16(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t len;
        long cp = decode(s, i, len);
        i += len;
        if (cp == 0) ok_ = false;
        if (cp < 0) cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            s_ += static_cast<char16_t>(0xD800 + (cp >> 10));
            s_ += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            s_ += static_cast<char16_t>(cp);
        }
    }
}

U16 u16(const std::string& s) { return U16(s); }

std::string utf8(const std::u16string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned long cp = s[i];
        // A high surrogate combines only when a low one follows it; any unpaired surrogate becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            r += static_cast<char>(cp);
        } else if (cp < 0x800) {
            r += static_cast<char>(0xC0 | (cp >> 6));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            r += static_cast<char>(0xE0 | (cp >> 12));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (cp >> 18));
            r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return r;
}

// Example: C:\a\..\..\b becomes C:\b, because a ".." at the root is dropped. The relative
// a\..\..\b becomes ..\b, because an unmatched ".." is kept when the path is not rooted.
std::string cleanPath(const std::string& in) {
    std::string p = in;
    for (char& c : p)
        if (c == '/') c = '\\';
    std::string vol;
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        vol = p.substr(0, 2);
    } else if (p.size() > 2 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\') {
        // \\server\share
        size_t s1 = p.find('\\', 2);
        // A \\server path without a share is taken whole as the volume, leaving nothing else.
        size_t s2 = s1 == std::string::npos ? s1 : p.find('\\', s1 + 1);
        vol = s2 == std::string::npos ? p : p.substr(0, s2);
    }
    std::string rest = p.substr(vol.size());
    bool rooted = !rest.empty() && rest[0] == '\\';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('\\', i);
        if (j == std::string::npos) j = rest.size();
        std::string el = rest.substr(i, j - i);
        if (el == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(el);
        } else if (!el.empty() && el != ".") {
            parts.push_back(el);
        }
        i = j + 1;
    }
    std::string r = vol;
    if (rooted) r += '\\';
    for (size_t k = 0; k < parts.size(); k++) {
        if (k) r += '\\';
        r += parts[k];
    }
    if (r.empty()) r = ".";
    else if (r == vol && !vol.empty() && vol.size() == 2) r += '.';
    return r;
}

// Empty parts are skipped. If every part is empty, the result is an empty string rather than ".",
// because cleanPath is not reached.
std::string joinPath(std::initializer_list<std::string> parts) {
    std::string r;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!r.empty()) r += '\\';
        r += p;
    }
    return r.empty() ? r : cleanPath(r);
}

std::string baseName(const std::string& p) {
    size_t k = p.find_last_of("/\\");
    return k == std::string::npos ? p : p.substr(k + 1);
}

std::string quoteArg(const std::string& a) {
    // An argument with no space, tab, quote or cmd.exe operator is returned unchanged, backslashes
    // included.
    if (a.empty()) return "\"\"";
    if (a.find_first_of(" \t\"&|<>^()") == std::string::npos) return a;
    // Backslashes count only in front of a quote: doubled there, and once more at the end.
    std::string r = "\"";
    size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        if (c == '"') r.append(slashes * 2 + 1, '\\');
        else r.append(slashes, '\\');
        slashes = 0;
        r += c;
    }
    r.append(slashes * 2, '\\');
    return r + "\"";
}

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
    // The program path goes through the same quoting rules as every argument.
    std::string r = quoteArg(program);
    for (const std::string& a : args) r += " " + quoteArg(a);
    return r;
}

}  // namespace tvl
