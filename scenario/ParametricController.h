#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <orbilon/scenario/Controller.h>

namespace orbilon {

// A controller decided by a vector of numbers (its genome), with its shape
// (its architecture) fixed apart from them. Every position of the vector has
// a name and bounds; a vector within the bounds always builds a controller.
class ParametricController : public Controller {
public:
    using Controller::Controller;

    // The word on the first line of its controller file.
    virtual const char* kind() const = 0;

    virtual std::size_t parameterCount() const = 0;
    virtual std::vector<double> parameters() const = 0;
    // The same architecture and lesion with these parameters, in a new
    // state. Throws std::invalid_argument for a vector of the wrong size, a
    // value that is not finite or one outside its bounds.
    virtual std::unique_ptr<ParametricController> withParameters(
        const std::vector<double>& parameters) const = 0;
    // What position i means, e.g. "weight[3][5]".
    virtual std::string parameterName(std::size_t i) const = 0;
    virtual double lowerBound(std::size_t i) const;
    virtual double upperBound(std::size_t i) const;

    // The same parameters and lesion, in a new state.
    std::unique_ptr<ParametricController> copy() const { return withParameters(parameters()); }

    // The controller file (docs/controller-format.md); each number as the
    // shortest text that reads back as the same double.
    virtual void write(std::ostream& out) const = 0;
    // Throws std::runtime_error when the file cannot be written.
    void save(const std::string& path) const;

    // Any kind of controller file, told by its first line. Throw
    // FileFormatError naming the file, the line and the problem.
    static std::unique_ptr<ParametricController> load(const std::string& path);
    static std::unique_ptr<ParametricController> read(std::istream& in, const std::string& fileName);

protected:
    // Throws unless `parameters` has parameterCount() finite values within
    // their bounds; `who` starts the message.
    void checkParameters(const std::vector<double>& parameters, const char* who) const;
};

}  // namespace orbilon
