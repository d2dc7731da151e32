// Every text the publisher's guide quotes is a text the program has: the guide's quotations are
// looked for among the string literals of the program's sources.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The texts the guide quotes in double quotes, outside code blocks and code spans, with the line
// breaks of the paragraph read as spaces.
std::vector<std::string> GuideQuotes(std::string guide)
{
    guide = std::regex_replace(guide, std::regex("```[\\s\\S]*?```"), "");
    guide = std::regex_replace(guide, std::regex("`[^`\n]*`"), "");
    guide = std::regex_replace(guide, std::regex("[ \t]*\n[ \t]*"), " ");
    std::vector<std::string> quotes;
    const std::regex quote("\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), quote); it != std::sregex_iterator(); ++it)
        quotes.push_back((*it)[1]);
    return quotes;
}

// Appends the string literals of a C++ source to `texts`, one text per run of adjacent literals
// (which the compiler joins), with the usual escapes read. Comments and character literals are
// skipped; raw strings are taken as they stand.
void StringLiterals(const std::string& source, std::vector<std::string>& texts)
{
    std::string joined;
    bool open = false;  // a run of literals is being joined
    std::size_t i = 0;
    const auto end = [&] {
        if (open)
            texts.push_back(joined);
        joined.clear();
        open = false;
    };
    while (i < source.size()) {
        const char c = source[i];
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            i = i == std::string::npos ? source.size() : i;
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            i = i == std::string::npos ? source.size() : i + 2;
        } else if (c == 'R' && source.compare(i, 2, "R\"") == 0) {
            const std::size_t paren = source.find('(', i);
            const std::string close = ")" + source.substr(i + 2, paren - i - 2) + "\"";
            const std::size_t stop = source.find(close, paren);
            joined += source.substr(paren + 1, stop - paren - 1);
            open = true;
            i = stop + close.size();
        } else if (c == '"') {
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] != '\\') {
                    joined += source[i];
                    continue;
                }
                const char escaped = source[++i];
                joined += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            }
            open = true;
            ++i;
        } else if (c == '\'') {
            i = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2)) + 1;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c)))
                end();
            ++i;
        }
    }
    end();
}

std::vector<std::string> ProgramTexts()
{
    std::vector<std::string> texts;
    for (const char* folder : {"model", "platform", "sign", "deploy", "engine", "updater", "payloads", "manager",
                               "dialogs", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELLUM_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                StringLiterals(ReadText(entry.path()), texts);
        }
    }
    return texts;
}

// The pieces of a quotation the program must hold: "..." stands for what the program fills in,
// and so does the guide's example product, its executable's name; a piece's closing stop may
// be added where the text is put together.
std::vector<std::string> Pieces(std::string quote)
{
    for (std::size_t at; (at = quote.find("MyApp.exe")) != std::string::npos;)
        quote.replace(at, 9, "...");
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= quote.size()) {
        std::size_t to = quote.find("...", from);
        to = to == std::string::npos ? quote.size() : to;
        std::string piece = quote.substr(from, to - from);
        piece.erase(0, piece.find_first_not_of(' '));
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '.'))
            piece.pop_back();
        if (!piece.empty())
            pieces.push_back(piece);
        from = to + 3;
    }
    return pieces;
}

TEST(Guide, ReadsTheLiteralsOfASourceAsTheCompilerJoinsThem)
{
    std::vector<std::string> texts;
    StringLiterals("f(\"One \" // a comment\n \"two\\r\\n\", 'x', '\"', R\"(three \"3\")\"); /* \"not\" */",
                   texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"One two\r\n", "three \"3\""}));
}

TEST(Guide, QuotesOnlyTextsTheProgramHas)
{
    const std::vector<std::string> quotes = GuideQuotes(ReadText(fs::path(VELLUM_SOURCE_DIR) / "docs/guide.md"));
    ASSERT_FALSE(quotes.empty());
    const std::vector<std::string> texts = ProgramTexts();
    for (const std::string& quote : quotes) {
        for (const std::string& piece : Pieces(quote)) {
            bool found = false;
            for (const std::string& text : texts)
                found = found || text.find(piece) != std::string::npos;
            EXPECT_TRUE(found) << "the guide quotes \"" << quote << "\": no text of the program holds \"" << piece
                               << "\"";
        }
    }
}

}  // namespace
}  // namespace vellum::test
