// The table of messages (core/messages.h) against what it must agree with:
// no gateway writes a text of its own (each check names its entry), every
// entry is named by some check, the README's tables show the same mnemonics
// and texts in the same order, and every identifier is one a host accepts.
// The calls themselves are checked by expectCleanFailure (host) and
// messages_test.m (Octave).
#include "messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Listed = std::vector<std::pair<std::string, std::string>>;  // mnemonic, text

// (Used only where the sources can be read: not in the Windows tests.)
[[maybe_unused]] std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

template <typename Range>
Listed listed(const Range& messages)
{
    Listed l;
    for (const ising::ListedMessage& m : messages)
        l.emplace_back(m.mnemonic, m.text);
    return l;
}

bool isIdentifierPart(const std::string& part)
{
    if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0])))
        return false;
    for (char c : part)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

TEST(MessageList, EveryTextIsListedOnceUnderAValidMnemonic)
{
    std::set<std::string> texts;
    for (const auto& [mnemonic, text] : listed(ising::errorMessages)) {
        EXPECT_TRUE(isIdentifierPart(mnemonic)) << mnemonic;
        EXPECT_TRUE(texts.insert(text).second) << "listed twice: " << text;
    }
    std::set<std::string> warnings;
    for (const auto& [mnemonic, text] : listed(ising::warningMessages)) {
        EXPECT_TRUE(isIdentifierPart(mnemonic)) << mnemonic;
        EXPECT_TRUE(warnings.insert(mnemonic).second) << "listed twice: " << mnemonic;
    }
    EXPECT_TRUE(isIdentifierPart(ising::messageComponent));
    std::set<std::string> entries;
    for (const ising::ListedMessage& m : ising::errorMessages)
        EXPECT_TRUE(entries.insert(m.entry).second) << "entry named twice: " << m.entry;
    for (const ising::ListedMessage& m : ising::warningMessages)
        EXPECT_TRUE(entries.insert(m.entry).second) << "entry named twice: " << m.entry;
}

TEST(MessageList, IdentifiersHaveThreePartsAndStayInTheirBuffer)
{
    EXPECT_STREQ(ising::MessageIdentifier("vorlane", "notSquare").text(), "isingmex:vorlane:notSquare");
    const std::string longName(400, 'x');
    const std::string cut = ising::MessageIdentifier(longName.c_str(), "notSquare").text();
    EXPECT_LT(cut.size(), 160u);
    EXPECT_EQ(cut.rfind("isingmex:xxx", 0), 0u);
}

#if defined(MEXHOST_SOURCE_DIR)
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = s.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(s.substr(start, end - start));
    parts.push_back(s.substr(start));
    return parts;
}

// The string literals of a C++ source, adjacent ones joined and escapes
// read; comments, preprocessor lines and character literals skipped.
std::vector<std::string> stringLiterals(const std::string& src)
{
    std::vector<std::string> found;
    bool joinNext = false;  // only blanks and comments since the last literal
    bool lineStart = true;
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i);
            i = end == std::string::npos ? end : end + 2;
        } else if (c == '#' && lineStart) {
            while (i < src.size() && src[i] != '\n')
                i += src[i] == '\\' ? 2 : 1;
        } else if (c == '"' || c == '\'') {
            std::string text;
            for (++i; i < src.size() && src[i] != c; ++i) {
                if (src[i] == '\\') {
                    const char e = src[++i];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += src[i];
                }
            }
            ++i;
            if (c == '"') {
                if (joinNext)
                    found.back() += text;
                else
                    found.push_back(text);
            }
            joinNext = c == '"';
            lineStart = false;
            continue;
        } else {
            joinNext = false;
            lineStart = false;
            ++i;
        }
        if (i == std::string::npos)
            break;
    }
    return found;
}

// True when `name` occurs in `text` as a whole identifier (not the start
// of a longer one).
bool namesWhole(const std::string& text, const std::string& name)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            return true;
    }
    return false;
}

TEST(MessageList, NoGatewayWritesATextAndEveryEntryHasACheck)
{
    // The only literals a gateway holds: the seeding line (console output,
    // not a message) and extern "C".
    const std::set<std::string> known = {"Setting seed inside MEX\n", "C"};
    const std::vector<std::string> files = split(MEXHOST_GATEWAY_SOURCES, '|');
    EXPECT_GE(files.size(), 4u);  // the shared checks and each plug-in's gateway
    std::string sources;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string source = fileText(file);
        for (const std::string& literal : stringLiterals(source))
            EXPECT_EQ(known.count(literal), 1u) << "a text written at a check, not named from core/messages.h: \""
                                                << literal << "\"";
        sources += source;
    }
    for (const ising::ListedMessage& m : ising::errorMessages)
        EXPECT_TRUE(namesWhole(sources, std::string("errors::") + m.entry)) << "no check names errors::" << m.entry;
    for (const ising::ListedMessage& m : ising::warningMessages)
        EXPECT_TRUE(namesWhole(sources, std::string("warnings::") + m.entry))
            << "no check names warnings::" << m.entry;
}

// The README's tables under "## Messages": rows of `mnemonic` | `text`
// (its first line), errors and warnings apart.
std::pair<Listed, Listed> readmeTables()
{
    std::istringstream readme(fileText(std::string(MEXHOST_SOURCE_DIR) + "/README.md"));
    Listed errors, warnings;
    Listed* table = nullptr;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## Messages";
        if (!inSection || line.rfind("|", 0) != 0)
            continue;
        const std::vector<std::string> cells = split(line, '|');
        if (cells.size() < 4)
            continue;
        if (cells[1].find("mnemonic") != std::string::npos) {
            table = cells[2].find("warning") != std::string::npos ? &warnings : &errors;
            continue;
        }
        const std::vector<std::string> mnemonic = split(cells[1], '`');
        const std::vector<std::string> text = split(cells[2], '`');
        if (table != nullptr && mnemonic.size() >= 3 && text.size() >= 3)
            table->emplace_back(mnemonic[1], text[1]);
    }
    return {errors, warnings};
}

Listed firstLines(Listed l)
{
    for (auto& entry : l)
        entry.second = firstLine(entry.second);
    return l;
}

TEST(MessageList, TheReadmeTablesShowTheListInItsOrder)
{
    const auto [errors, warnings] = readmeTables();
    EXPECT_EQ(errors, firstLines(listed(ising::errorMessages)));
    EXPECT_EQ(warnings, firstLines(listed(ising::warningMessages)));
}
#endif

}  // namespace
