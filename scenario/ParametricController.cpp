/*
 * Supplies what controllers built from a parameter vector share: default bounds, the check of such
 * a vector, and files. Loading copies the text, looks at its first line to learn the kind, then
 * hands the whole text to that kind's reader. Saving opens the file and leaves the content to the
 * virtual write.
 */
#include <orbilon/scenario/ParametricController.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/NumberText.h>
#include <orbilon/scenario/TextLines.h>

namespace orbilon {

double ParametricController::lowerBound(std::size_t) const {
    return -std::numeric_limits<double>::infinity();
}

double ParametricController::upperBound(std::size_t) const {
    return std::numeric_limits<double>::infinity();
}

// Size goes first so that lowerBound, upperBound and parameterName are asked only about valid
// positions. Bounds are inclusive, and the finite test must precede them, since NaN compares false
// with both.
void ParametricController::checkParameters(const std::vector<double>& values, const char* who) const {
    if (values.size() != parameterCount())
        throw std::invalid_argument(std::string(who) + ": expected " + std::to_string(parameterCount()) +
                                    " parameters, got " + std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (!std::isfinite(v))
            throw std::invalid_argument(std::string(who) + ": parameter " + std::to_string(i) + " (" +
                                        parameterName(i) + ") is not finite");
        const bool low = v < lowerBound(i);
        if (low || v > upperBound(i))
            throw std::invalid_argument(std::string(who) + ": parameter " + std::to_string(i) + " (" +
                                        parameterName(i) + ") is " + formatNumber(v) +
                                        (low ? ", below its lower bound " + formatNumber(lowerBound(i))
                                             : ", above its upper bound " + formatNumber(upperBound(i))));
    }
}

void ParametricController::save(const std::string& path) const {
    std::ofstream out(path);
    if (out) write(out);
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // test below. A file that never opened ends up there too.
    out.close();
    if (!out) throw std::runtime_error(path + ": cannot be written: " + std::strerror(errno));
}

std::unique_ptr<ParametricController> ParametricController::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw FileFormatError(path, 0, std::string("cannot be opened: ") + std::strerror(errno));
    return read(in, path);
}

std::unique_ptr<ParametricController> ParametricController::read(std::istream& in,
                                                                 const std::string& fileName) {
    // The first line decides which reader gets the whole text.
    std::stringstream text;
    // Copied so that the text can be read twice even when the source cannot seek.
    text << in.rdbuf();
    if (in.bad()) throw FileFormatError(fileName, 0, "cannot be read");
    TextLines lines(text, fileName);
    const std::string kinds = std::string("the first line must name the controller: '") +
                              LinearController::fileKind + "' or '" + CtrnnController::fileKind + "'";
    if (!lines.next()) throw FileFormatError(fileName, 0, "is empty: " + kinds);
    const std::string_view first = lines.words()[0];
    // Looking for the first line may have set the end or fail flag, and seekg does nothing while
    // fail is set. The chosen reader then starts at the top, so the lines it reports match the
    // file.
    text.clear();
    text.seekg(0);
    if (first == LinearController::fileKind) return LinearController::read(text, fileName);
    if (first == CtrnnController::fileKind) return CtrnnController::read(text, fileName);
    // fail has to throw, as no return follows it.
    lines.fail(kinds);
}

}  // namespace orbilon
