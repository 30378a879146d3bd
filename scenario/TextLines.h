#pragma once

// Internal to the library: not installed, not part of its interface.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace orbilon {

// Walks a text file of one item a line: '#' starts a comment, words are
// separated by blanks, lines without words are skipped. Problems are reported
// as FileFormatError naming the file and the current line.
class TextLines {
public:
    TextLines(std::istream& in, std::string fileName);

    // Moves to the next line with words; false at the end of the file.
    bool next();

    int lineNumber() const { return current; }
    const std::vector<std::string_view>& words() const { return items; }
    const std::string& fileName() const { return name; }

    // Word `index` as a finite number; `what` names it in the error.
    double number(std::size_t index, const std::string& what) const;
    // Fails unless the line has exactly `count` words.
    void expectWords(std::size_t count, const std::string& usage) const;
    [[noreturn]] void fail(const std::string& problem) const;

private:
    std::istream& in;
    std::string name;
    std::string text;
    std::vector<std::string_view> items;
    int current = 0;
};

}  // namespace orbilon
