/*
 * Builds the controller entries for agents without a controller file, such as "random-walk seed
 * 7".
 */
#include <orbilon/recording/RunInfo.h>

namespace orbilon {

std::string RunInfo::randomWalk(std::uint64_t seed) { return "random-walk seed " + std::to_string(seed); }

std::string RunInfo::pythonFunction(const std::string& name) {
    return "python function " + name + ", not replayable";
}

}  // namespace orbilon
