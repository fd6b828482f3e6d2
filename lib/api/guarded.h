#pragma once

#include <optional>
#include <stdexcept>
#include <utility>

#include <torus_silhouette/error.hpp>

#include "calculator/input_error.h"

namespace torus_silhouette::detail {

// Runs f, turning the layers' refusals of bad input into the library's one exception type with
// the same sentence; anything else (running out of memory) passes as it is.
template <class F>
auto Guarded(F&& f) -> decltype(f())
{
    try {
        return std::forward<F>(f)();
    } catch (const Error&) {
        throw;
    } catch (const calculator::InputError& e) {
        throw Error(e.what(), e.wrongType ? Error::Kind::WrongType : Error::Kind::BadValue);
    } catch (const std::invalid_argument& e) {
        throw Error(e.what());
    }
}

// The threads a call that takes jobs runs on: those, checked, or every core.
unsigned Threads(std::optional<int> jobs);

}  // namespace torus_silhouette::detail
