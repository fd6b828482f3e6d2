#include "toolpath/tool_path.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "cli/option_reader.h"

namespace calculator {

namespace {

// Distinct words counted by name; the rest, and words longer than a record's word can be, are
// counted together so that a file of junk cannot make the counts grow.
constexpr std::size_t kMaxWords = 64, kMaxWordBytes = 32;
constexpr char kOtherWords[] = "(other)";
// Beyond this size a coordinate's products could leave the doubles.
constexpr double kMaxCoordinate = 1e100;

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\f\v");
    if (first == s.npos) return {};
    const auto last = s.find_last_not_of(" \t\r\f\v");
    return s.substr(first, last - first + 1);
}

// At most 40 bytes of a statement for a message, control characters as '?'.
std::string Quote(std::string_view s)
{
    std::string q(s.substr(0, 40));
    for (char& c : q)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (s.size() > 40) q += "...";
    return "'" + q + "'";
}

// A finite number, a leading '+' allowed.
double Number(std::string_view field, std::size_t line, std::string_view what)
{
    const std::string_view text = Trim(field);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    const bool whole = !digits.empty() && end == digits.data() + digits.size() &&
                       (digits.size() == text.size() || digits.front() != '-');
    if (!whole || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw PathError(LineText(line) + std::string(what) + ": " + Quote(text) +
                        " is not a number");
    // from_chars leaves v as it was when the number is beyond the doubles, whether too large or
    // too small; strtod in the C locale tells which, giving 0 for the small ones.
    if (ec == std::errc::result_out_of_range) {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        v = strtod_l(std::string(digits).c_str(), nullptr, c);
    }
    if (!std::isfinite(v))
        throw PathError(LineText(line) + std::string(what) + ": " + Quote(text) +
                        " is not a finite number");
    return v;
}

std::vector<std::string_view> Fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = text.find(',');
        fields.push_back(text.substr(0, comma));
        if (comma == text.npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

// The pose of a FROM or GOTO, or of a CSV row: 3 or 6 numbers (6 for a row).
PathPose Pose(const std::vector<std::string_view>& fields, const std::array<double, 3>& lastAxis,
              std::size_t line, std::string_view what)
{
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < fields.size(); ++i) v[i] = Number(fields[i], line, what);
    return CheckedPose(v, fields.size() == 6, lastAxis, LineText(line) + std::string(what));
}

}  // namespace

PathPose CheckedPose(const std::array<double, 6>& v, bool withAxis,
                     const std::array<double, 3>& lastAxis, std::string_view where)
{
    const char* const names[] = {"x", "y", "z", "i", "j", "k"};
    for (std::size_t i = 0; i < (withAxis ? 6 : 3); ++i) {
        const std::string shown = std::string(names[i]) + " = " + Shortest(v[i]);
        if (!std::isfinite(v[i]))
            throw PathError(std::string(where) + ": " + shown + " is not a finite number");
        if (i < 3 && std::abs(v[i]) > kMaxCoordinate)
            throw PathError(std::string(where) + ": " + shown +
                            " is out of range (at most 1e100 in size)");
    }
    PathPose pose;
    pose.tip = {v[0], v[1], v[2]};
    pose.axis = lastAxis;
    if (withAxis) {
        // Scaled first, so that no square leaves the doubles.
        const double scale = std::max({std::abs(v[3]), std::abs(v[4]), std::abs(v[5])});
        if (scale == 0) throw PathError(std::string(where) + ": the tool axis has length 0");
        const double a = v[3] / scale, b = v[4] / scale, c = v[5] / scale;
        const double length = std::sqrt(a * a + b * b + c * c);
        pose.axis = {a / length, b / length, c / length};
    }
    return pose;
}

PathFormat PathFormatOf(std::string_view fileName)
{
    if (fileName.size() < 4) return PathFormat::Apt;
    std::string ext(fileName.substr(fileName.size() - 4));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv" ? PathFormat::Csv : PathFormat::Apt;
}

PathReader::PathReader(std::istream& in, PathFormat format) : in_(in), format_(format) {}

// The next statement that is not blank, its comment removed and its continuations joined.
bool PathReader::nextStatement(std::string& statement)
{
    statement.clear();
    bool continued = false;
    for (;;) {
        if (in_.peek() == std::char_traits<char>::eof()) {
            // A '$' on the last line continues onto nothing.
            return continued && !Trim(statement).empty();
        }
        if (!continued) statementLine_ = lineNumber_ + 1;
        // getline stores at most size - 1 characters and fails if the line goes on past them.
        line_.resize(kMaxStatementBytes + 1);
        in_.getline(line_.data(), static_cast<std::streamsize>(line_.size()));
        ++lineNumber_;
        const auto got = static_cast<std::size_t>(in_.gcount());
        if (in_.fail() && !in_.eof()) {
            in_.clear();
            failed_ = true;
            throw PathError(LineText(statementLine_) + "longer than 1 MiB");
        }
        const std::size_t length = in_.eof() ? got : got - 1;
        std::string_view text(line_.data(), length);
        if (format_ == PathFormat::Apt) {
            const auto comment = text.find("$$");
            if (comment != text.npos) text = text.substr(0, comment);
            text = text.substr(0, text.find_last_not_of(" \t\r\f\v") + 1);
            continued = !text.empty() && text.back() == '$';
            if (continued) text.remove_suffix(1);
        } else {
            continued = false;
        }
        if (statement.size() + text.size() > kMaxStatementBytes) {
            failed_ = true;
            throw PathError(LineText(statementLine_) + "longer than 1 MiB");
        }
        statement += text;
        if (!continued) {
            if (!Trim(statement).empty()) return true;
            statement.clear();
        }
    }
}

bool PathReader::next(PathMove& move)
{
    // A refused statement ends the path: the caller stops the run there.
    if (failed_) return false;
    std::string statement;
    try {
        while (nextStatement(statement)) {
            const bool done =
                format_ == PathFormat::Apt ? aptMove(statement, move) : csvMove(statement, move);
            if (done) return true;
        }
    } catch (const PathError&) {
        failed_ = true;
        throw;
    }
    return false;
}

bool PathReader::advance(const PathPose& pose, bool rapid, PathMove& move)
{
    axis_ = pose.axis;
    if (!last_) {
        last_ = pose;
        return false;
    }
    move.index = moves_++;
    move.line = statementLine_;
    move.from = *last_;
    move.to = pose;
    move.rapid = rapid;
    move.cutter = cutter_;
    last_ = pose;
    return true;
}

void PathReader::ignore(std::string word)
{
    auto found = ignored_.find(word);
    if (found != ignored_.end()) {
        ++found->second;
        return;
    }
    if (word.size() > kMaxWordBytes || ignored_.size() >= kMaxWords) word = kOtherWords;
    ++ignored_[word];
}

bool PathReader::aptMove(const std::string& statement, PathMove& move)
{
    const std::size_t line = statementLine_;
    std::string_view rest = Trim(statement);
    if (!std::isalpha(static_cast<unsigned char>(rest.front())))
        throw PathError(LineText(line) + "a statement starts with its word, not " + Quote(rest));
    std::size_t end = 1;
    while (end < rest.size() &&
           (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
        ++end;
    std::string word(rest.substr(0, end));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rest = Trim(rest.substr(end));

    const bool pose = word == "GOTO" || word == "FROM";
    if (pose || word == "CUTTER") {
        if (rest.empty() || rest.front() != '/')
            throw PathError(LineText(line) + word + " takes its parameters after a '/'");
        const std::vector<std::string_view> fields = Fields(rest.substr(1));
        if (word == "CUTTER") {
            PathCutter cutter;
            cutter.diameter = Number(fields[0], line, "CUTTER");
            cutter.cornerRadius = fields.size() > 1 ? Number(fields[1], line, "CUTTER") : 0.0;
            cutter.line = line;
            cutter_ = cutter;
            return false;
        }
        if (fields.size() != 3 && fields.size() != 6)
            throw PathError(LineText(line) + word + " takes x, y, z or x, y, z, i, j, k, not " +
                            std::to_string(fields.size()) + " value" +
                            (fields.size() == 1 ? "" : "s"));
        const PathPose p = Pose(fields, axis_, line, word);
        if (word == "FROM") {
            // A pose to start from, not a move.
            axis_ = p.axis;
            last_ = p;
            return false;
        }
        const bool rapid = rapidNext_;
        rapidNext_ = false;
        return advance(p, rapid, move);
    }
    if (word == "RAPID") {
        rapidNext_ = true;
        return false;
    }
    ignore(std::move(word));
    return false;
}

bool PathReader::csvMove(const std::string& row, PathMove& move)
{
    const std::size_t line = statementLine_;
    const std::vector<std::string_view> fields = Fields(row);
    if (!headerChecked_) {
        headerChecked_ = true;
        try {
            Number(fields[0], line, "row");
        } catch (const PathError&) {
            return false;  // a header line: its first field is not a number
        }
    }
    if (fields.size() != 6)
        throw PathError(LineText(line) + "a row takes x,y,z,i,j,k, not " +
                        std::to_string(fields.size()) + " field" + (fields.size() == 1 ? "" : "s"));
    return advance(Pose(fields, axis_, line, "row"), false, move);
}

std::string IgnoredSummary(const std::map<std::string, std::size_t>& ignored)
{
    std::string text;
    for (const auto& [word, count] : ignored) {
        if (!text.empty()) text += ", ";
        text += word + " " + std::to_string(count);
    }
    return text;
}

std::string IgnoredNote(const std::map<std::string, std::size_t>& ignored)
{
    return ignored.empty() ? std::string() : "read and ignored: " + IgnoredSummary(ignored);
}

}  // namespace calculator
