#pragma once

/// @file
/// @brief The one exception type, and the names its messages give the inputs.

#include <stdexcept>
#include <string>
#include <string_view>

#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// The one exception the library throws, for every call: input it cannot use, and (as IoError) a
/// file it cannot write. what() is the sentence the command line prints for the same failure,
/// naming the inputs as the call names them (InputNames, PassNames).
///
/// It is a std::invalid_argument, as in 1.0, so that the handlers written for 1.0 still catch it;
/// catching Error (or std::exception) catches every failure of every call.
class TORUS_SILHOUETTE_API Error : public std::invalid_argument {
public:
    /// What went wrong.
    enum class Kind {
        BadValue,   ///< a value that cannot be used: not finite, out of range, an unknown name
        WrongType,  ///< a value of the wrong kind in a scenario's text: not an array, not a string
        Io          ///< a file that cannot be made or written: thrown as IoError
    };
    /// An error with its message and kind.
    explicit Error(const std::string& message, Kind kind = Kind::BadValue);
    ~Error() override;
    /// What went wrong.
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// A file that cannot be made or written, or a surface its format cannot hold (MeshFile); its
/// kind() is Error::Kind::Io.
///
/// Until 1.1 these failures were a std::runtime_error. They are an Error now, so that one type
/// catches every failure; an exception cannot be both (the two standard types each derive from
/// std::exception on their own, and a type with two std::exception bases is caught by no handler
/// of std::exception), so a handler of std::runtime_error no longer catches them: catch IoError.
class TORUS_SILHOUETTE_API IoError : public Error {
public:
    /// An error with its message, of kind Io.
    explicit IoError(const std::string& message);
    ~IoError() override;
};

/// The names a program's user knows its inputs by, which the messages of Error name them by. The
/// defaults are the library's own: the names of the members and parameters the calls take them
/// by; a front that takes its inputs by other names (a command line's options, a binding's
/// keywords) gives those.
struct InputNames {
    std::string_view majorRadius = "majorRadius";            ///< R
    std::string_view minorRadius = "minorRadius";            ///< r
    std::string_view diameter = "diameter";                  ///< the diameter
    std::string_view cornerRadius = "cornerRadius";          ///< the corner radius
    std::string_view vector = "feed";                        ///< the feed vector
    std::string_view from = "fromDegrees";                   ///< a curve's first angle
    std::string_view to = "toDegrees";                       ///< a curve's last angle
    std::string_view step = "stepDegrees";                   ///< a curve's step
    std::string_view decimalSeparator = "decimalSeparator";  ///< a calculator's separator
    std::string_view sections = "sections";                  ///< a sweep's sections
    std::string_view steps = "steps";                        ///< a sweep's steps
    std::string_view fluteLength = "fluteLength";            ///< a sweep's flute length
};

/// @p value when it is finite; otherwise throws Error "NAME takes a number, not 'inf'" with the
/// given @p name, as the command line refuses an option's number.
TORUS_SILHOUETTE_API double CheckedNumber(std::string_view name, double value);

/// @p jobs when it is a number of threads the library runs on, 1 to 1024; otherwise throws Error
/// "NAME takes a number of threads from 1 to 1024, not '0'" with the given @p name, as the calls
/// that take jobs refuse it.
TORUS_SILHOUETTE_API int CheckedJobs(std::string_view name, int jobs);

}  // namespace torus_silhouette
