// The keywords' conversions, the docstrings' wrapping and the errors' translation.
#include "keywords.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <exception>

namespace bindings {

ts::Feed CutterKeywords::Feed() const
{
    // None gives a default Feed, which leaves the direction to the library.
    if (vector.is_none()) return {};
    // A str is a sequence as well, so "123" would otherwise count as three items. A wrong type
    // raises TypeError, a wrong count ValueError.
    if (!py::isinstance<py::sequence>(vector) || py::isinstance<py::str>(vector))
        throw py::type_error("vector takes three numbers (X, Y, Z)");
    const auto v = vector.cast<py::sequence>();
    if (v.size() != 3)
        throw ts::Error("vector takes X,Y,Z, not '" + std::string(py::str(vector)) + "'");
    double xyz[3];
    for (std::size_t i = 0; i < 3; ++i) {
        try {
            xyz[i] = ts::CheckedNumber(kKeywords.vector, v[i].cast<double>());
        } catch (const py::cast_error&) {
            throw py::type_error("vector takes three numbers (X, Y, Z)");
        }
    }
    return {xyz[0], xyz[1], xyz[2]};
}

std::string Wrapped(std::string_view text)
{
    constexpr std::size_t kWidth = 76;
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            out += '\n';
            column = 0;
            ++i;
            continue;
        }
        // The word ends at the next space or line break; min turns "not found" into the end of the
        // text.
        const std::size_t end = std::min(text.find_first_of(" \n", i), text.size());
        const std::string_view word = text.substr(i, end - i);
        // The 1 is the joining space: at column 70 a word of 5 still fits, 70 + 1 + 5 = 76, and
        // one of 6 starts a new line.
        if (column > 0 && column + 1 + word.size() > kWidth) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // One space is consumed with the word, but a line break is left for the next turn, which
        // resets the column and so keeps paragraphs apart.
        i = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    return out;
}

std::string Shortest(double v)
{
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

std::vector<py::ssize_t> Shape(const py::array& a) { return {a.shape(), a.shape() + a.ndim()}; }

void TranslateErrors()
{
    // An exception that matches neither type leaves the lambda again, and pybind11 offers it to
    // the next translator, so Python's own errors keep their meaning.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const ts::IoError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const ts::Error& e) {
            PyErr_SetString(
                e.kind() == ts::Error::Kind::WrongType ? PyExc_TypeError : PyExc_ValueError,
                e.what());
        }
    });
}

}  // namespace bindings
