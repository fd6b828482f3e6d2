#include <torus_silhouette/error.hpp>
#include <torus_silhouette/version.hpp>

#include <string>

#include "api/guarded.h"
#include "calculator/ordered_chunks.h"
#include "cli/option_reader.h"

namespace torus_silhouette {

const char* LibraryVersion() noexcept { return TORUS_SILHOUETTE_VERSION; }

Error::Error(const std::string& message, Kind kind) : std::invalid_argument(message), kind_(kind) {}

// Out of line, so that the type's identity lives in the library and every program that catches
// it catches the same type.
Error::~Error() = default;

IoError::IoError(const std::string& message) : Error(message, Kind::Io) {}

IoError::~IoError() = default;

double CheckedNumber(std::string_view name, double value)
{
    return detail::Guarded([&] { return calculator::OptionNumber(name, value); });
}

int CheckedJobs(std::string_view name, int jobs)
{
    return detail::Guarded(
        [&] { return static_cast<int>(calculator::JobCount(std::to_string(jobs), name)); });
}

namespace detail {

unsigned Threads(std::optional<int> jobs)
{
    return jobs ? static_cast<unsigned>(CheckedJobs("jobs", *jobs)) : calculator::DefaultJobs();
}

}  // namespace detail

}  // namespace torus_silhouette
