// Arbitrary bytes as a batch: the line splitter, the JSON reader and the scenario runner. Every
// line that is not blank gets exactly one result line, in order, each a JSON object: an error
// object for a line that cannot be run, a document otherwise; more jobs change nothing.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "calculator/batch.h"
#include "invariants.h"

namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == line.npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char* separator = size % 2 ? "," : ".";
    // One job, on this thread, keeps the search fast; one input in 64 also goes through 2 or 3
    // jobs, whose threads cost far more, and must come out the same.
    std::ostringstream out;
    {
        std::istringstream in(input);
        calculator::RunBatch(in, out, separator, 1);
    }
    if (size % 64 == 63) {
        std::istringstream in(input);
        std::ostringstream threaded;
        calculator::RunBatch(in, threaded, separator, 2 + size / 64 % 2);
        Check(threaded.str() == out.str(), "the same output for any number of jobs");
    }

    std::size_t expected = 0, number = 0;
    std::istringstream lines(input), results(out.str());
    std::string line, result;
    while (std::getline(lines, line)) {
        ++number;
        if (IsBlank(line)) continue;
        ++expected;
        Check(bool(std::getline(results, result)), "one result line for each line");
        const auto doc = nlohmann::ordered_json::parse(result, nullptr, false);
        Check(doc.is_object(), "each result is a JSON object");
        if (doc.contains("error")) {
            Check(doc.size() == 1 && doc["error"].is_string(), "an error object holds only it");
            const std::string prefix = "line " + std::to_string(number) + ": ";
            Check(doc["error"].get<std::string>().rfind(prefix, 0) == 0,
                  "the error names its line");
        } else {
            Check(doc.size() == 2 && doc["events"].is_array() && doc["fields"].is_object() &&
                      doc["fields"].size() == 14,
                  "a result is the events and the fourteen fields");
        }
    }
    Check(!std::getline(results, result), "no result line without a line");
    return 0;
}
