/*
 * Checks the pure text helpers the installer builds its scripts and command lines from, input
 * against expected output, with no World harness. The helpers are PowerShell quoting, CRLF
 * conversion, Unicode trimming, UTF-8/UTF-16 conversion, Windows path joining, argument quoting,
 * batch escaping and the uninstall key path.
 */
#include <gtest/gtest.h>

#include "scripts.h"
#include "text.h"

using namespace tvl;

TEST(Text, PsqWrapsAndDoublesApostrophes) {
    // An empty input still yields a quoted empty literal, and two apostrophes become four inside
    // the quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"it's", "'it''s'"},
        {"C:\\Users\\O'Brien\\Tavlora-Kit", "'C:\\Users\\O''Brien\\Tavlora-Kit'"},
        {"''", "''''''"},
        {"Тавлора", "'Тавлора'"},
        // PowerShell closes a single-quoted string on these too
        {"D:\\O’Brien ‘x‚y‛", "'D:\\O’’Brien ‘‘x‚‚y‛‛'"},
        {"«—“”»", "'«—“”»'"},  // other punctuation of the same block stays single
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(psq(in), want) << in;
}

TEST(Text, CrlfConvertsEveryLineFeed) {
    // Each LF gains a CR, consecutive ones included; text without LF comes back unchanged.
    EXPECT_EQ(crlf("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(crlf("no break"), "no break");
}

TEST(Text, TrimSpaceStripsUnicodeWhiteSpace) {
    EXPECT_EQ(trimSpace(" \t\r\nD:\\Турнир\r\n"), "D:\\Турнир");
    // Multi-byte Unicode spaces are trimmed at the ends only, the inner space kept; input of
    // spaces alone becomes empty.
    EXPECT_EQ(trimSpace("\xC2\xA0\xE3\x80\x80x y\xE2\x80\xA8"), "x y");  // NBSP, ideographic, LS
    EXPECT_EQ(trimSpace("Ё"), "Ё");
    EXPECT_EQ(trimSpace(" \n "), "");
}

TEST(Text, U16ConvertsReplacesAndRefusesNul) {
    EXPECT_EQ(u16("Тавлора").str(), u"Тавлора");
    // Each malformed byte becomes U+FFFD, so the overlong two-byte form yields two; code points
    // above U+FFFF become surrogate pairs.
    EXPECT_EQ(u16("a\xFF" "b").str(), u"a\uFFFDb");          // invalid byte
    EXPECT_EQ(u16("\xC0\xAF").str(), u"\uFFFD\uFFFD");       // overlong form
    EXPECT_EQ(u16("\xF0\x9F\x98\x80").str(), u"\U0001F600");  // surrogate pair
    EXPECT_NE(u16("ok").ptr(), nullptr);
    // ptr() is null when the input holds a NUL byte, non-null otherwise.
    EXPECT_EQ(u16(std::string("a\0b", 3)).ptr(), nullptr);
    EXPECT_EQ(utf8(u16("D:\\Турнир €").str()), "D:\\Турнир €");
}

TEST(Text, JoinPathFollowsWindowsRules) {
    // Slashes become backslashes, repeats collapse, . and .. resolve, .. at a drive root stays at
    // the root, a UNC prefix keeps its two backslashes and an empty first part drops out.
    const std::pair<std::string, std::string> cases[] = {
        {joinPath({"C:\\Users\\Иван", "Tavlora-Kit"}), "C:\\Users\\Иван\\Tavlora-Kit"},
        {joinPath({"D:\\", "Tavlora-Kit"}), "D:\\Tavlora-Kit"},
        {joinPath({"D:\\Турнир\\", "Tavlora-Kit"}), "D:\\Турнир\\Tavlora-Kit"},
        {joinPath({"", "Tavlora-Kit"}), "Tavlora-Kit"},
        {joinPath({"C:/a//b/./c/..", "d"}), "C:\\a\\b\\d"},
        {joinPath({"\\\\srv\\share", "x"}), "\\\\srv\\share\\x"},
        {joinPath({"C:\\", "..", "x"}), "C:\\x"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(Text, CommandLineQuotesOnlyWhatNeedsIt) {
    // Plain words and a path without spaces stay bare; an empty argument becomes a pair of quotes
    // so it still counts.
    EXPECT_EQ(commandLine("C:\\Windows\\system32\\cmd.exe",
                          {"/c", "start", "", "C:\\Users\\Иван\\Tavlora-Kit\\start.bat"}),
              "C:\\Windows\\system32\\cmd.exe /c start \"\" C:\\Users\\Иван\\Tavlora-Kit\\start.bat");
    // Backslashes are doubled only before a quote, the closing one included, and an embedded quote
    // is escaped, per the Microsoft C runtime parsing rules.
    EXPECT_EQ(quoteArg("C:\\Program Files\\x\\"), "\"C:\\Program Files\\x\\\\\"");
    EXPECT_EQ(quoteArg("a\\\"b c"), "\"a\\\\\\\"b c\"");
    // cmd.exe would split the command at & unless the path is quoted
    EXPECT_EQ(quoteArg("D:\\R&D\\start.bat"), "\"D:\\R&D\\start.bat\"");
    // No spaces here, yet the argument is quoted because of its other special characters.
    EXPECT_EQ(quoteArg("import sys;print(sys.version_info[:2]>=(3,8))"),
              "\"import sys;print(sys.version_info[:2]>=(3,8))\"");
}

TEST(Text, BatchLiteralDoublesPercent) {
    // Doubled, each % reads back literally in cmd.exe.
    EXPECT_EQ(batchLiteral("C:\\100%\\python.exe"), "C:\\100%%\\python.exe");
    EXPECT_EQ(regKey(), "HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavlora");
}
