#include <torus_silhouette/torus_silhouette.hpp>

namespace torus_silhouette {

const char* LibraryVersion() noexcept { return TORUS_SILHOUETTE_VERSION; }

Error::Error(const std::string& message, Kind kind) : std::invalid_argument(message), kind_(kind) {}

// Out of line, so that the type's identity lives in the library and every program that catches
// it catches the same type.
Error::~Error() = default;

}  // namespace torus_silhouette
