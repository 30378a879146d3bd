/*
 * Splits a stream into lines of words and turns reading problems into errors that carry the file
 * name and line number. A caller loops on next(), then checks the word count and reads numbers
 * from that line. The words are views into the one line buffer, so the following next()
 * invalidates them.
 */
#include <orbilon/scenario/TextLines.h>

#include <utility>

#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/NumberText.h>

namespace orbilon {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

TextLines::TextLines(std::istream& in_, std::string fileName) : in(in_), name(std::move(fileName)) {}

bool TextLines::next() {
    items.clear();
    while (items.empty()) {
        if (!std::getline(in, text)) {
            if (in.bad()) fail("cannot be read");
            return false;
        }
        // Skipped lines count too, so errors show the line number an editor would.
        ++current;
        std::string_view line(text);
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && isBlank(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !isBlank(line[i])) ++i;
            if (i > start) items.push_back(line.substr(start, i - start));
        }
    }
    return true;
}

double TextLines::number(std::size_t index, const std::string& what) const {
    double value = 0.0;
    if (!parseNumber(items.at(index), value)) {
        fail(what + " must be a finite number, not '" + std::string(items.at(index)) + "'");
    }
    return value;
}

// The count includes the leading keyword, hence the minus one in the message.
void TextLines::expectWords(std::size_t count, const std::string& usage) const {
    if (items.size() != count) {
        fail("'" + std::string(items.front()) + "' takes " + std::to_string(count - 1) +
             " numbers (" + usage + "), found " + std::to_string(items.size() - 1));
    }
}

void TextLines::fail(const std::string& problem) const { throw FileFormatError(name, current, problem); }

}  // namespace orbilon
