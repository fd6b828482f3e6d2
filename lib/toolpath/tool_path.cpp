/*
 * Turns the text of an APT cutter-location file, or of a CSV table of poses, into a queue of tool
 * moves in the part's frame. The reader's next() pulls one statement, lets its handler update the
 * reader's state or queue moves, and hands these out one by one. Units, frame, cutter, axis, a
 * waiting CIRCLE, an open NURBS block and an active CYCLE persist between statements, so the order
 * of the file decides what a GOTO means. Each move starts at the last pose, and input that cannot
 * be followed exactly is refused with a PathError.
 */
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
#include <numbers>
#include <vector>

#include "cli/option_reader.h"

namespace calculator {

namespace {

// Distinct words counted by name; the rest, and words longer than a record's word can be, are
// counted together so that a file of junk cannot make the counts grow.
constexpr std::size_t kMaxWords = 64, kMaxWordBytes = 32;
// The parentheses keep this entry apart from a real word: aptStatement() ends a word at an ASCII
// byte that is not a letter, digit, '_' or '-'.
constexpr char kOtherWords[] = "(other)";
// Beyond this size a coordinate's products could leave the doubles.
constexpr double kMaxCoordinate = 1e100;

// Gives a view into the caller's text, so it must not outlive that text. Blank input gives an
// empty view.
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
    // Text of exactly 40 bytes is shown whole; the dots stand for bytes that were cut.
    if (s.size() > 40) q += "...";
    return "'" + q + "'";
}

// A finite number, a leading '+' allowed.
double Number(std::string_view field, std::size_t line, std::string_view what)
{
    const std::string_view text = Trim(field);
    std::string_view digits = text;
    // from_chars takes a leading '-' but not a '+', so the plus is removed by hand.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The number must fill the field: "1.5mm" stops short of the end and is refused. The last
    // condition refuses "+-5", where a plus was removed and a minus follows it.
    const bool whole = !digits.empty() && end == digits.data() + digits.size() &&
                       (digits.size() == text.size() || digits.front() != '-');
    if (!whole || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw PathError(LineText(line) + std::string(what) + ": " + Quote(text) +
                        " is not a number");
    // from_chars leaves v as it was when the number is beyond the doubles, whether too large or
    // too small; strtod in the C locale tells which, giving 0 for the small ones.
    if (ec == std::errc::result_out_of_range) {
        // Made once and kept for the life of the program. Plain strtod would follow the global
        // locale, whose decimal point may be a comma. 1e400 comes back infinite and is refused
        // below, while 1e-400 becomes 0 and is accepted.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        v = strtod_l(std::string(digits).c_str(), nullptr, c);
    }
    // from_chars also reads "inf" and "nan", so those words get this far and are stopped here.
    if (!std::isfinite(v))
        throw PathError(LineText(line) + std::string(what) + ": " + Quote(text) +
                        " is not a finite number");
    return v;
}

// Splits at commas and keeps empty fields: "1,,2" gives three, and an empty text gives one empty
// field. There is thus always a fields[0], which the handlers read without a check. The views
// point into the text passed in.
std::vector<std::string_view> Fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = text.find(',');
        // Without a comma left, substr up to npos takes the whole rest, which is the last field.
        fields.push_back(text.substr(0, comma));
        if (comma == text.npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

// The pose of a FROM or GOTO, or of a CSV row: 3 or 6 numbers (6 for a row).
PathPose Pose(const std::vector<std::string_view>& fields, const std::array<double, 3>& lastAxis,
              std::size_t line, std::string_view what)
{
    // Room for six numbers and no more, so the caller must have checked the count first; csvRow()
    // does.
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < fields.size(); ++i) v[i] = Number(fields[i], line, what);
    return CheckedPose(v, fields.size() == 6, lastAxis, LineText(line) + std::string(what));
}

// Words are compared in upper case; text of a statement is ASCII here.
std::string Upper(std::string_view s)
{
    std::string u(s);
    // Only a to z change, whatever the locale, and other bytes stay as they are.
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordByte(unsigned char c)
{
    // Digits, '_' and '-' belong to a word, so "GOTO/1,2,3" ends its word at the slash.
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A word for a message, each byte outside printable ASCII as \xHH.
std::string Escaped(std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string q;
    for (const char ch : s.substr(0, 40)) {
        // Without the cast a byte from 0x80 up could be negative and index outside the hex digits.
        // Byte 0xC3 gives c >> 4 = 12 and c & 15 = 3, shown as \xC3.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            q += ch;
        } else {
            q += "\\x";
            q += hex[c >> 4];
            q += hex[c & 15];
        }
    }
    return "'" + q + (s.size() > 40 ? "...'" : "'");
}

// A comment's text (or a line of one) that ends in a single '$' goes on over the next line.
bool CommentGoesOn(std::string_view line)
{
    // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty
    // view.
    line = line.substr(0, line.find_last_not_of(" \t\r\f\v") + 1);
    // "$$ roughing $" goes on, but a bare "$$" does not, since its last two bytes are the comment
    // mark itself. A lone "$" on a line inside a comment does go on.
    return !line.empty() && line.back() == '$' && (line.size() < 2 || line[line.size() - 2] != '$');
}

using Vec = std::array<double, 3>;

double Dot3(const Vec& a, const Vec& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }
Vec Sub3(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Add3(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale3(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// Right-handed: x cross y gives z. The z axis in msys() and the turning sense in arcTo() depend on
// this order of a and b.
Vec Cross3(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Norm3(const Vec& a) { return std::sqrt(Dot3(a, a)); }
bool Within3(const Vec& a)
{
    // Comparisons with NaN are false, so a point with a NaN or infinite coordinate is not within.
    return std::abs(a[0]) <= kMaxCoordinate && std::abs(a[1]) <= kMaxCoordinate &&
           std::abs(a[2]) <= kMaxCoordinate;
}

// The unit vector along v, scaled first so that no square leaves the doubles; nullopt for v = 0.
std::optional<Vec> Unit3(const Vec& v)
{
    // For v = (3e200, 0, 4e200) the scale is 4e200, s is (0.75, 0, 1) and its length 1.25, giving
    // (0.6, 0, 0.8); squaring v itself would overflow.
    const double scale = std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])});
    if (!(scale > 0)) return std::nullopt;
    const Vec s = Scale3(v, 1 / scale);
    const double length = Norm3(s);
    return Vec{s[0] / length, s[1] / length, s[2] / length};
}

swept::Vec3 ToVec3(const Vec& v) { return {v[0], v[1], v[2]}; }
Vec FromVec3(const swept::Vec3& v) { return {v.x, v.y, v.z}; }

// The largest coordinate's size, and 1 at least: what rounding is relative to.
double Size3(const Vec& v)
{
    return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2]), 1.0});
}

// How far the path's tip at tau = 0 and 1 lies from the move's two poses' tips, or nullopt when
// the path cannot be placed; the arc's and the curve's ends are the poses' but for rounding,
// which a centre or control points far from the tip make large.
std::optional<double> EndsGap(const PathPose& from, const PathPose& to, const swept::TipPath& path)
{
    const swept::Pose a{ToVec3(from.tip), ToVec3(from.axis)}, b{ToVec3(to.tip), ToVec3(to.axis)};
    try {
        double gap = 0;
        // Evaluates the path at both ends and keeps the largest difference in a single coordinate,
        // not a distance. Callers compare it with a tolerance on the same scale.
        for (const auto& [tau, tip] : {std::pair{0.0, from.tip}, std::pair{1.0, to.tip}}) {
            const Vec d = Sub3(FromVec3(swept::PoseAt(a, b, path, tau).tip), tip);
            gap = std::max({gap, std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
        }
        return gap;
    } catch (const swept::SweepError&) {
        return std::nullopt;
    }
}

// "(1, 2, 3)", a point for a message.
std::string Shown(const Vec& v)
{
    return "(" + Shortest(v[0]) + ", " + Shortest(v[1]) + ", " + Shortest(v[2]) + ")";
}

// The numbers of fields[from, to), for `what`.
std::vector<double> Numbers(const std::vector<std::string_view>& fields, std::size_t from,
                            std::size_t to, std::size_t line, std::string_view what)
{
    std::vector<double> v;
    for (std::size_t i = from; i < to; ++i) v.push_back(Number(fields[i], line, what));
    return v;
}

// "1 value", "3 values".
std::string Values(std::size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// The drilling cycles, each perhaps with a number after it (DEEP2): a plunge to a depth and back.
bool DrillingCycle(const std::string& word)
{
    // Trailing digits go before the comparison; digits elsewhere in the word stay and make it no
    // match.
    std::string base = word;
    while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
    // The refusal in cycle() spells out the same names, so a kind added here belongs in that
    // message too.
    for (const char* kind :
         {"DRILL", "DEEP", "BRKCHP", "TAP", "BORE", "REAM", "CSINK", "CBORE", "SPOT", "FACE"})
        if (base == kind) return true;
    return false;
}

}  // namespace

// Checks the numbers of a pose and makes its axis a unit vector. Without withAxis the last three
// entries are not looked at and lastAxis is taken over as it is, so the caller must pass a unit
// vector.
PathPose CheckedPose(const std::array<double, 6>& v, bool withAxis,
                     const std::array<double, 3>& lastAxis, std::string_view where)
{
    const char* const names[] = {"x", "y", "z", "i", "j", "k"};
    for (std::size_t i = 0; i < (withAxis ? 6 : 3); ++i) {
        const std::string shown = std::string(names[i]) + " = " + Shortest(v[i]);
        if (!std::isfinite(v[i]))
            throw PathError(std::string(where) + ": " + shown + " is not a finite number");
        // Only the tip has a size limit. An axis of any finite size will do, because its length is
        // divided out below.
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
        // Since the components are finite here, this is true only when all three are 0; a very
        // short axis still gives a direction.
        if (scale == 0) throw PathError(std::string(where) + ": the tool axis has length 0");
        const double a = v[3] / scale, b = v[4] / scale, c = v[5] / scale;
        const double length = std::sqrt(a * a + b * b + c * c);
        pose.axis = {a / length, b / length, c / length};
    }
    return pose;
}

// Chooses the format by the last four characters, in either case: "part.CSV" is CSV, and whatever
// does not end in .csv is read as APT. A name shorter than four characters cannot carry the
// ending.
PathFormat PathFormatOf(std::string_view fileName)
{
    if (fileName.size() < 4) return PathFormat::Apt;
    std::string ext(fileName.substr(fileName.size() - 4));
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv" ? PathFormat::Csv : PathFormat::Apt;
}

// Reads nothing yet; the work starts with the first next(). The stream is referred to, not owned,
// so it must outlive the reader.
PathReader::PathReader(std::istream& in, PathFormat format) : in_(in), format_(format) {}

// One physical line, its end (LF, CR or CRLF) removed; false at the end of the stream.
bool PathReader::readLine(std::string_view& text)
{
    // Works on the stream's buffer directly, so the stream's own state flags do not change at the
    // end of the file. Peeking first means that a final line break is not followed by one more
    // empty line.
    std::streambuf* buffer = in_.rdbuf();
    if (!buffer || buffer->sgetc() == std::char_traits<char>::eof()) return false;
    line_.clear();
    bool tooLong = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof() || c == '\n') break;
        if (c == '\r') {
            if (buffer->sgetc() == '\n') buffer->sbumpc();
            break;
        }
        // Tested before the byte is added, so a line of exactly the limit passes. Stopping here
        // keeps a file without line breaks from filling memory.
        if (line_.size() == kMaxStatementBytes) {
            tooLong = true;
            break;
        }
        line_.push_back(static_cast<char>(c));
    }
    ++lineNumber_;
    if (tooLong) {
        failed_ = true;
        // Names the line where the statement began, which for a continued statement is earlier
        // than the physical line just read.
        throw PathError(LineText(statementLine_) + "longer than 1 MiB");
    }
    // The view points into line_ and is good only until the next call, which clears that buffer.
    text = line_;
    // A UTF-8 byte-order mark may open the file; left in, it would become part of the first word
    // or number.
    if (lineNumber_ == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return true;
}

// The next statement that is not blank, its comment removed and its continuations joined.
bool PathReader::nextStatement(std::string& statement)
{
    // In APT, "GOTO/1,2,$" followed by "3" comes out as "GOTO/1,2,3".
    statement.clear();
    bool continued = false;
    for (;;) {
        // Set only at the start of a statement, so messages and moves carry its first line however
        // many lines it runs over.
        if (!continued) statementLine_ = lineNumber_ + 1;
        std::string_view text;
        if (!readLine(text)) {
            // A '$' on the last line continues onto nothing.
            return continued && !Trim(statement).empty();
        }
        if (format_ == PathFormat::Apt) {
            if (inComment_) {
                // The whole line belongs to the comment the line before continued.
                inComment_ = CommentGoesOn(text);
                // The flag continued is left alone, so a statement broken by '$' before the
                // comment picks up again after the comment's last line.
                continue;
            }
            // Looked for before the trailing '$', or the comment mark at the end of a line would
            // be taken for a continuation.
            const auto comment = text.find("$$");
            if (comment != text.npos) {
                inComment_ = CommentGoesOn(text);
                text = text.substr(0, comment);
            }
            // Blanks after the '$' are cut first, so that "1,2,$  " still continues.
            text = text.substr(0, text.find_last_not_of(" \t\r\f\v") + 1);
            continued = !text.empty() && text.back() == '$';
            if (continued) text.remove_suffix(1);
        } else {
            // CSV has neither comments nor continuations here: one line is one row.
            continued = false;
        }
        // readLine() bounds one physical line; this bounds the sum, as a long chain of continued
        // lines would otherwise grow without limit.
        if (statement.size() + text.size() > kMaxStatementBytes) {
            failed_ = true;
            throw PathError(LineText(statementLine_) + "longer than 1 MiB");
        }
        // Copies the text out of line_, which the next readLine() overwrites.
        statement += text;
        if (!continued) {
            if (!Trim(statement).empty()) return true;
            // A blank statement is dropped and the loop goes on, so callers can rely on text that
            // is not blank.
            statement.clear();
        }
    }
}

// Each pass hands out a queued move, throws a deferred refusal, or reads one more statement. It
// loops because many statements give no move, while a drilling GOTO or a NURBS block may give
// several. After a refusal has been thrown, further calls return false.
bool PathReader::next(PathMove& move)
{
    for (;;) {
        if (!pending_.empty()) {
            move = std::move(pending_.front());
            pending_.pop_front();
            return true;
        }
        // Reached only once the queue is empty. The error is copied out before the reset destroys
        // it, and failed_ makes the next call return false instead of reading on.
        if (deferred_) {
            failed_ = true;
            const PathError e = *deferred_;
            deferred_.reset();
            throw e;
        }
        // A refused statement ends the path: the caller stops the run there.
        if (failed_ || ended_) return false;
        try {
            std::string statement;
            if (!nextStatement(statement)) {
                // Set before finish(), which may throw or may queue the moves of a last NURBS
                // block; the next pass hands those out.
                ended_ = true;
                finish();
            } else if (format_ == PathFormat::Apt) {
                aptStatement(statement);
            } else {
                csvRow(statement);
            }
        } catch (const PathError& e) {
            // The queue was empty when this statement was read, so moves in it now come from the
            // same step. A GOTO that closes a NURBS block, for example, queues the curve's spans
            // before its own numbers may be refused.
            if (pending_.empty()) {
                failed_ = true;
                throw;
            }
            // The moves read before it come first.
            deferred_ = e;
        }
    }
}

std::string PathReader::note() const
{
    std::string text = inches_ ? "read in inches, written in millimetres" : "";
    const std::string ignored = IgnoredNote(ignored_);
    // The separator appears only when both parts are there.
    if (!ignored.empty()) text += (text.empty() ? "" : "; ") + ignored;
    return text;
}

// What the end of the file leaves: a NURBS block is whole, a CIRCLE lacks its end.
void PathReader::finish()
{
    if (curve_) finishCurve();
    if (arc_) throw PathError(LineText(arc_->line) + "CIRCLE: no GOTO after it ends the arc");
}

// Queues the move from the last pose to this one and makes this one the last. Callers that need
// the old last_, as arcTo() does, must use it before they call.
void PathReader::push(const PathPose& pose, bool rapid, const swept::TipPath& path,
                      std::size_t line)
{
    // Kept even when no move results, so that a later GOTO with x, y, z alone inherits this axis.
    axis_ = pose.axis;
    // The first pose only says where the tool is. Its path and its rapid flag are dropped, as
    // there is nothing to move from.
    if (!last_) {
        last_ = pose;
        return;
    }
    PathMove move;
    move.index = moves_++;
    move.line = line;
    move.from = *last_;
    move.to = pose;
    move.path = path;
    move.rapid = rapid;
    move.cutter = cutter_;
    pending_.push_back(std::move(move));
    last_ = pose;
}

void PathReader::ignore(std::string word)
{
    // Looked up before the limits are applied, so a word already counted by name keeps its own
    // count when the map is full.
    auto found = ignored_.find(word);
    if (found != ignored_.end()) {
        ++found->second;
        return;
    }
    // The pooled entry may itself come on top of kMaxWords.
    if (word.size() > kMaxWordBytes || ignored_.size() >= kMaxWords) word = kOtherWords;
    ++ignored_[word];
}

// Takes a point from the file's units and MSYS frame to the part. The scale comes first because
// msys() stored the origin already scaled. With a scale of 25.4, origin (0, 0, 25.4) and x axis
// (0, 1, 0), the point (1, 0, 0) becomes (0, 25.4, 25.4).
std::array<double, 3> PathReader::toPart(std::array<double, 3> p) const
{
    if (scale_ != 1) p = Scale3(p, scale_);
    if (!msys_) return p;
    const Transform& t = *msys_;
    Vec q;
    for (int i = 0; i < 3; ++i)
        q[i] = ((t.origin[i] + t.x[i] * p[0]) + t.y[i] * p[1]) + t.z[i] * p[2];
    return q;
}

// For directions: the frame's rotation alone, without origin or scale. Offsets that need the
// scale, as in godlta(), must apply it themselves.
std::array<double, 3> PathReader::turnToPart(const std::array<double, 3>& d) const
{
    if (!msys_) return d;
    const Transform& t = *msys_;
    Vec q;
    for (int i = 0; i < 3; ++i) q[i] = (t.x[i] * d[0] + t.y[i] * d[1]) + t.z[i] * d[2];
    return q;
}

// The pose of a FROM or GOTO: 3 values, 6, or more, of which the first 6 are read and the rest
// counted. Its numbers are the file's, in its units and its MSYS; the pose is the part's.
PathPose PathReader::pose(const std::vector<std::string_view>& fields, std::string_view word)
{
    const std::size_t line = statementLine_;
    const std::size_t n = fields.size();
    // 4 or 5 values are refused, since they would give part of an axis.
    if (n != 3 && n < 6)
        throw PathError(LineText(line) + std::string(word) +
                        " takes x, y, z or x, y, z, i, j, k, not " + Values(n));
    const bool withAxis = n >= 6;
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < (withAxis ? 6 : 3); ++i) v[i] = Number(fields[i], line, word);
    // With 8 values, 2 are added to this count, which note() reports.
    if (n > 6) ignored_[kExtraGotoValues] += n - 6;
    PathPose p = CheckedPose(v, withAxis, axis_, LineText(line) + std::string(word));
    p.tip = toPart(p.tip);
    // Only an axis written in this statement is turned. Without one p.axis is axis_, which is
    // already in the part's frame, and turning it again would be wrong. Unit3 removes the rounding
    // of the rotation.
    if (withAxis && msys_) p.axis = *Unit3(turnToPart(p.axis));
    // Checked again because the scale and origin can carry a point past the limit: 1e100 in inches
    // is 2.54e101 in millimetres.
    if (!Within3(p.tip))
        throw PathError(LineText(line) + std::string(word) + ": the point " + Shown(p.tip) +
                        " in the part's millimetres is beyond 1e100");
    return p;
}

void PathReader::gotoStatement(const std::vector<std::string_view>& fields, std::string_view word)
{
    const PathPose p = pose(fields, word);
    if (word == "FROM") {
        // A pose to start from, not a move.
        axis_ = p.axis;
        // Sets the start without push(), so no move is queued, and a RAPID still waiting stays for
        // the next motion.
        last_ = p;
        return;
    }
    // RAPID holds for one motion only, so the flag is taken and cleared here, also when an arc or
    // a cycle follows.
    const bool rapid = rapidNext_;
    rapidNext_ = false;
    if (arc_) {
        if (!last_)
            throw PathError(LineText(arc_->line) + "CIRCLE: no pose before it starts the arc");
        // arcTo() reads last_ as the arc's start and arc_ as its circle, so it must run before
        // arc_ is reset and before push() replaces last_.
        const swept::TipPath path = arcTo(p);
        arc_.reset();
        push(p, rapid, path, statementLine_);
        return;
    }
    if (cycle_) {
        // Reached at rapid, plunged to the depth along its axis and left at rapid, as the machine
        // drills.
        PathPose bottom = p;
        // The depth counts from the programmed point against the axis: tip (10, 0, 2), axis (0, 0,
        // 1) and depth 5 put the bottom at (10, 0, -3).
        bottom.tip = Sub3(p.tip, Scale3(p.axis, cycle_->depth));
        push(p, true, {}, statementLine_);
        push(bottom, false, {}, statementLine_);
        // Ends back at the programmed point, so the next move leaves from there and not from the
        // bottom of the hole. If no pose came before the cycle, the first of the three pushes only
        // sets the start and two moves result.
        push(p, true, {}, statementLine_);
        return;
    }
    push(p, rapid, {}, statementLine_);
}

// An incremental move, so it needs a last pose. It does not drill while a CYCLE is active: a
// single plain move is queued.
void PathReader::godlta(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    if (fields.size() != 1 && fields.size() != 3)
        throw PathError(LineText(line) +
                        "GODLTA takes dx, dy, dz or a distance along the axis, not " +
                        Values(fields.size()));
    if (!last_) throw PathError(LineText(line) + "GODLTA: no pose before it to move from");
    const std::vector<double> v = Numbers(fields, 0, fields.size(), line, "GODLTA");
    for (double d : v)
        if (std::abs(d) > kMaxCoordinate)
            throw PathError(LineText(line) + "GODLTA: " + Shortest(d) +
                            " is out of range (at most 1e100 in size)");
    // A single value runs along the last pose's axis, already in the part's frame: tip (1, 2, 3),
    // axis (0, 0, 1) and 5 mm give (1, 2, 8). Three values are an offset in the file's frame, so
    // they are scaled and turned, but the origin is not added.
    Vec delta = v.size() == 1 ? Scale3(last_->axis, length(v[0]))
                              : turnToPart(Scale3(Vec{v[0], v[1], v[2]}, scale_));
    // Takes axis_ and not last_->axis, so a TLAXIS since the last pose shows in the new one.
    PathPose p{Add3(last_->tip, delta), axis_};
    if (!Within3(p.tip))
        throw PathError(LineText(line) + "GODLTA: the point " + Shown(p.tip) + " is beyond 1e100");
    const bool rapid = rapidNext_;
    rapidNext_ = false;
    push(p, rapid, {}, line);
}

// Reads a cutter of one, two or seven values and keeps it for the moves queued afterwards. The
// seven-value form is accepted only where it describes the shape that diameter and corner radius
// already give.
void PathReader::cutter(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    const std::size_t n = fields.size();
    if (n != 1 && n != 2 && n != 7)
        throw PathError(LineText(line) + "CUTTER takes D, D, r or D, r, e, f, a, b, h, not " +
                        Values(n));
    const std::vector<double> v = Numbers(fields, 0, n, line, "CUTTER");
    PathCutter c;
    c.diameter = length(v[0]);
    c.cornerRadius = n > 1 ? length(v[1]) : 0.0;
    c.line = line;
    if (n == 7) {
        const double d = v[0], r = v[1], e = v[2], f = v[3];
        if (v[4] != 0 || v[5] != 0)
            throw PathError(LineText(line) +
                            "CUTTER: a cutter with the angles a = " + Shortest(v[4]) +
                            " and b = " + Shortest(v[5]) + " is no bull-nose cutter (both 0)");
        // In the file's own units, like the raw values compared with it, and never below 1e-6.
        const double tolerance = 1e-6 * std::max(1.0, std::abs(d));
        const bool unset = e == 0 && f == 0;
        // For D = 20 and r = 2 the corner's centre must be at e = 8 and f = 2. Zeros for both
        // count as not given.
        const bool centred = std::abs(e - (d / 2 - r)) <= tolerance && std::abs(f - r) <= tolerance;
        if (!unset && !centred)
            throw PathError(LineText(line) + "CUTTER: the corner's centre e, f = " + Shortest(e) +
                            ", " + Shortest(f) + " is not D/2 - r, r = " + Shortest(d / 2 - r) +
                            ", " + Shortest(r) + " (nor 0, 0)");
        if (v[6] < 0)
            throw PathError(LineText(line) + "CUTTER: the height h = " + Shortest(v[6]) +
                            " is below 0");
        // A height of 0 leaves the length as PathCutter starts with it.
        if (v[6] > 0) c.length = length(v[6]);
    }
    // Assigned last, so a refused statement leaves the earlier cutter in place.
    cutter_ = c;
}

void PathReader::tldata(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    const std::string kind = Upper(Trim(fields[0]));
    if (kind != "MILL")
        throw PathError(LineText(line) + "TLDATA: only MILL tools are read, not " + Quote(kind));
    // The first field is the tool's kind, so the numbers start at fields[1] and v[0] is D.
    const std::size_t n = fields.size() - 1;
    if (n < 2 || n > 10)
        throw PathError(LineText(line) + "TLDATA/MILL takes D, R and up to 8 values more, not " +
                        Values(n));
    const std::vector<double> v = Numbers(fields, 1, fields.size(), line, "TLDATA");
    const double d = v[0], r = v[1];
    // In the order of v, so an index into the values names its value in a message.
    const char* const names[] = {
        "D",  "R", "L", "the taper angle", "the tip angle", "X", "Y", "the upper radius",
        "X2", "Y2"};
    // These positions would bend the profile away from a bull-nose, so a value given there must be
    // exactly 0.
    for (std::size_t i : {3, 4, 7, 8, 9})
        if (i < n && v[i] != 0)
            throw PathError(LineText(line) + "TLDATA: " + names[i] + " = " + Shortest(v[i]) +
                            " makes no bull-nose cutter (it must be 0)");
    const double tolerance = 1e-6 * std::max(1.0, std::abs(d));
    // Missing X and Y count as 0 and so as not given. With X but no Y, only X is compared below.
    const double x = n > 5 ? v[5] : 0, y = n > 6 ? v[6] : 0;
    const bool unset = x == 0 && y == 0;
    const bool centred =
        std::abs(x - (d / 2 - r)) <= tolerance && (n <= 6 || std::abs(y - r) <= tolerance);
    if (!unset && !centred)
        throw PathError(LineText(line) + "TLDATA: the corner's centre X, Y = " + Shortest(x) +
                        ", " + Shortest(y) + " is not D/2 - R, R = " + Shortest(d / 2 - r) + ", " +
                        Shortest(r) + " (nor 0, 0)");
    PathCutter c;
    c.diameter = length(d);
    c.cornerRadius = length(r);
    if (n > 2 && v[2] < 0)
        throw PathError(LineText(line) + "TLDATA: the length L = " + Shortest(v[2]) +
                        " is below 0");
    if (n > 2 && v[2] > 0) c.length = length(v[2]);
    c.line = line;
    cutter_ = c;
}

// Only stores the circle; the arc is built when the GOTO that ends it arrives, because the end
// point is needed for its turn.
void PathReader::circle(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    if (cycle_)
        throw PathError(LineText(line) + "CIRCLE inside a CYCLE (line " +
                        std::to_string(cycle_->line) + ")");
    if (fields.size() < 7)
        throw PathError(LineText(line) + "CIRCLE takes xc, yc, zc, i, j, k, r and more, not " +
                        Values(fields.size()));
    const std::vector<double> v = Numbers(fields, 0, 7, line, "CIRCLE");
    Arc arc{line, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, length(v[6]), 1};
    // NX's tolerances and cutter values after r carry no geometry; TIMES, n repeats the circle.
    for (std::size_t i = 7; i < fields.size(); ++i) {
        const std::string word = Upper(Trim(fields[i]));
        if (word == "TIMES") {
            if (i + 1 == fields.size())
                throw PathError(LineText(line) + "CIRCLE: TIMES takes a count after it");
            // Stepping i skips the count, which would otherwise be read again as a plain value.
            const double times = Number(fields[++i], line, "CIRCLE");
            if (!(times >= 1 && times <= 10000) || times != std::floor(times))
                throw PathError(LineText(line) +
                                "CIRCLE: TIMES takes a whole count from 1 to "
                                "10000, not " +
                                Shortest(times));
            arc.times = static_cast<std::uint64_t>(times);
        } else {
            // Read for the check alone: a field that is no number is refused, and the value is
            // dropped.
            Number(fields[i], line, "CIRCLE");
        }
    }
    for (double c : arc.centre)
        if (std::abs(c) > kMaxCoordinate)
            throw PathError(LineText(line) + "CIRCLE: the centre " + Shown(arc.centre) +
                            " is out of range (at most 1e100 in size)");
    const std::optional<Vec> normal = Unit3(arc.normal);
    if (!normal) throw PathError(LineText(line) + "CIRCLE: the axis i, j, k has length 0");
    if (!(arc.radius > 0) || arc.radius > kMaxCoordinate)
        throw PathError(LineText(line) + "CIRCLE: the radius " + Shortest(arc.radius) +
                        " is not above 0 (and at most 1e100)");
    // The range check above applies to the file's numbers, so the centre is converted only after
    // it. The normal is a direction and needs the rotation alone.
    arc.centre = toPart(arc.centre);
    arc.normal = msys_ ? *Unit3(turnToPart(*normal)) : *normal;
    arc_ = arc;
}

// The arc of the pending CIRCLE from the last pose to `end`, or a refusal that names what misses.
swept::TipPath PathReader::arcTo(const PathPose& end)
{
    // Changes no state of the reader. The arc may climb along the axis, since the distances from
    // the axis are compared with the radius but the heights at start and end need not agree.
    const Arc& arc = *arc_;
    const Vec& n = arc.normal;
    const double tolerance = kOnCircle + 1e-6 * arc.radius;
    // Splits p into a height along the normal and the part perpendicular to it. With the centre at
    // 0 and normal (0, 0, 1), p = (3, 4, 7) gives height 7 and (3, 4, 0), which is 5 from the
    // axis.
    const auto radial = [&](const Vec& p, double& height) {
        const Vec s = Sub3(p, arc.centre);
        height = Dot3(s, n);
        return Sub3(s, Scale3(n, height));
    };
    double h0 = 0, h1 = 0;
    const Vec q0 = radial(last_->tip, h0), q1 = radial(end.tip, h1);
    const double rho0 = Norm3(q0), rho1 = Norm3(q1);
    // Written as a negated <= so that a NaN distance is refused too.
    if (!(std::abs(rho0 - arc.radius) <= tolerance))
        throw PathError(LineText(arc.line) + "CIRCLE: the tool at " + Shown(last_->tip) + " is " +
                        Shortest(rho0) + " from the axis, not on the circle of radius " +
                        Shortest(arc.radius));
    if (!(std::abs(rho1 - arc.radius) <= tolerance))
        throw PathError(LineText(statementLine_) + "GOTO: the arc's end " + Shown(end.tip) +
                        " is " + Shortest(rho1) + " from the axis of the CIRCLE of line " +
                        std::to_string(arc.line) + ", not on its circle of radius " +
                        Shortest(arc.radius));
    // The start direction, made exactly perpendicular to the normal.
    Vec e = Scale3(q0, 1 / rho0);
    e = *Unit3(Sub3(e, Scale3(n, Dot3(e, n))));
    // e, side and n form a right-handed frame, so positive angles run counter-clockwise as seen
    // with the normal pointing at the viewer.
    const Vec side = Cross3(n, e);
    const Vec e1 = Scale3(q1, 1 / rho1);
    constexpr double pi = std::numbers::pi;
    double delta = std::atan2(Dot3(e1, side), Dot3(e1, e));  // (-pi, pi]
    // The chord between the two directions, at the circle's size: when start and end coincide
    // within the tolerance, the arc is a full circle and not an arc of length 0.
    const bool full = Norm3(Sub3(e1, e)) * arc.radius <= tolerance;
    double turn = 0;
    if (full)
        turn = 2 * pi + delta;  // a whole turn, give or take the file's rounding
    else
        turn = delta < 0 ? delta + 2 * pi : delta;
    if (arc.times > 1) {
        if (!full)
            throw PathError(LineText(arc.line) + "CIRCLE: TIMES " + std::to_string(arc.times) +
                            " repeats a full circle, but the GOTO of line " +
                            std::to_string(statementLine_) + " ends it elsewhere");
        // The first circle is already in turn, so TIMES, 3 adds two more and gives about 6 pi.
        turn += 2 * pi * static_cast<double>(arc.times - 1);
    }
    swept::TipPath path;
    path.kind = swept::TipPath::Kind::Arc;
    path.centre = ToVec3(arc.centre);
    path.normal = ToVec3(n);
    path.start = ToVec3(e);
    path.turn = turn;
    // The radii and heights measured at the two poses go into the path, not the CIRCLE's nominal
    // radius, so that its ends meet the poses.
    path.rho0 = rho0;
    path.rho1 = rho1;
    path.height0 = h0;
    path.height1 = h1;
    const std::optional<double> gap = EndsGap(*last_, end, path);
    if (!gap || !(*gap <= 1e-9 * std::max(Size3(last_->tip), Size3(end.tip))))
        throw PathError(LineText(arc.line) + "CIRCLE: its centre " + Shown(arc.centre) +
                        " is too far from the tool for the arc's points to be placed");
    return path;
}

void PathReader::nurbs(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    if (cycle_)
        throw PathError(LineText(line) + "NURBS inside a CYCLE (line " +
                        std::to_string(cycle_->line) + ")");
    Curve c{line, std::nullopt, {}, {}, {}};
    // aptStatement() turns a bare NURBS into a lone "/", which arrives here as one empty field.
    const bool none = fields.empty() || (fields.size() == 1 && Trim(fields[0]).empty());
    if (!none) {
        if (fields.size() != 1)
            throw PathError(LineText(line) + "NURBS takes nothing or its order, not " +
                            Values(fields.size()));
        const double order = Number(fields[0], line, "NURBS");
        if (!(order >= 2 && order <= 16) || order != std::floor(order))
            throw PathError(LineText(line) + "NURBS: the order " + Shortest(order) +
                            " is not a whole number from 2 to 16");
        c.order = static_cast<std::size_t>(order);
    }
    // Opens the block. KNOT and CNTRL add to it, and finishCurve() closes it at the first other
    // statement or at the end of the file.
    curve_ = std::move(c);
}

void PathReader::knot(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    if (!curve_) throw PathError(LineText(line) + "KNOT outside a NURBS block");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // NX may give a control point after the knot, in the same statement.
        const std::string_view field = Trim(fields[i]);
        if (Upper(field.substr(0, 5)) == "CNTRL") {
            const std::string_view rest = Trim(field.substr(5));
            if (rest.empty() || rest.front() != '/')
                throw PathError(LineText(line) + "CNTRL takes its parameters after a '/'");
            // "KNOT/0.5,CNTRL/1,2,3" splits into "0.5", "CNTRL/1", "2" and "3". The knot is stored
            // first, then the fields from "CNTRL/1" on become a point, with the word and slash cut
            // from the first one.
            std::vector<std::string_view> point(fields.begin() + static_cast<std::ptrdiff_t>(i),
                                                fields.end());
            point[0] = rest.substr(1);
            controlPoint(point, "CNTRL");
            return;
        }
        // A curve has as many knots as points plus its order, and the order is at most 16 where
        // nurbs() reads it.
        if (curve_->knots.size() == kMaxCurvePoints + 16)
            throw PathError(LineText(line) + "NURBS: more than " + std::to_string(kMaxCurvePoints) +
                            " control points");
        const double k = Number(fields[i], line, "KNOT");
        if (std::abs(k) > kMaxCoordinate)
            throw PathError(LineText(line) + "KNOT: " + Shortest(k) +
                            " is out of range (at most 1e100 in size)");
        curve_->knots.push_back(k);
    }
}

void PathReader::controlPoint(const std::vector<std::string_view>& fields, std::string_view word)
{
    const std::size_t line = statementLine_;
    if (!curve_) throw PathError(LineText(line) + "CNTRL outside a NURBS block");
    if (fields.size() != 3 && fields.size() != 4)
        throw PathError(LineText(line) + std::string(word) + " takes x, y, z[, w], not " +
                        Values(fields.size()));
    if (curve_->points.size() == kMaxCurvePoints)
        throw PathError(LineText(line) + "NURBS: more than " + std::to_string(kMaxCurvePoints) +
                        " control points");
    const std::vector<double> v = Numbers(fields, 0, fields.size(), line, word);
    const Vec raw{v[0], v[1], v[2]};
    // Tested as written in the file and once more after toPart(), since either can be out of
    // range.
    if (!Within3(raw))
        throw PathError(LineText(line) + std::string(word) + ": the point " + Shown(raw) +
                        " is out of range (at most 1e100 in size)");
    const Vec p = toPart(raw);
    if (!Within3(p))
        throw PathError(LineText(line) + std::string(word) + ": the point " + Shown(p) +
                        " in the part's millimetres is beyond 1e100");
    // Without a fourth value the weight is 1, an ordinary point.
    const double w = v.size() == 4 ? v[3] : 1.0;
    if (!(w > 0))
        throw PathError(LineText(line) + std::string(word) + ": the weight " + Shortest(w) +
                        " is not above 0");
    curve_->points.push_back(ToVec3(p));
    curve_->weights.push_back(w);
}

// The NURBS block read whole: its curve checked and its moves given, one a knot span.
void PathReader::finishCurve()
{
    // Moved out and closed first, so curve_ is empty whether the checks below pass or throw.
    Curve c = std::move(*curve_);
    curve_.reset();
    const std::string where = LineText(c.line) + "NURBS: ";
    const std::size_t n = c.points.size(), m = c.knots.size();
    if (n < 2)
        throw PathError(where + "a curve takes 2 control points or more, not " + std::to_string(n));
    // The order is m - n and must be 2 at least. With 4 points, 8 knots give order 4 and degree 3,
    // while 5 knots are too few.
    if (m <= n + 1)
        throw PathError(where + std::to_string(m) + " knots for " + std::to_string(n) +
                        " control points: a curve of order k takes as many knots as points and k");
    if (c.order && *c.order != m - n)
        throw PathError(where + "a curve of order " + std::to_string(*c.order) + " and " +
                        std::to_string(n) + " control points takes " +
                        std::to_string(n + *c.order) + " knots, not " + std::to_string(m));
    // Scaled so that the largest weight is 1: the same curve, and its sums stay in range.
    const double wMax = *std::max_element(c.weights.begin(), c.weights.end());
    for (double& w : c.weights) w = w / wMax;
    std::shared_ptr<const swept::NurbsCurve> curve;
    try {
        // The curve is shared by the moves of its spans. The vectors are moved into it, so from
        // here on n and the curve's own accessors must be used instead of c.points and c.knots.
        curve = std::make_shared<const swept::NurbsCurve>(static_cast<unsigned>(m - n - 1),
                                                          std::move(c.knots), std::move(c.points),
                                                          std::move(c.weights));
    } catch (const swept::SweepError& e) {
        throw PathError(where + e.what());
    }
    const Vec start = FromVec3(curve->Points().front());
    if (last_) {
        const double gap = Norm3(Sub3(start, last_->tip));
        if (!(gap <= kOnCircle + 1e-7 * Size3(start)))
            throw PathError(where + "the curve starts at " + Shown(start) + ", " + Shortest(gap) +
                            " from the tool at " + Shown(last_->tip));
    } else {
        // With no pose before it, the curve's first control point becomes the start, so that the
        // first span has somewhere to leave from.
        last_ = PathPose{start, axis_};
    }
    // Cleared once but used for each span, so a RAPID before the block covers the whole curve.
    const bool rapid = rapidNext_;
    rapidNext_ = false;
    const std::vector<double>& U = curve->Knots();
    for (std::size_t i = curve->Degree(); i < n; ++i) {
        // Repeated knots make spans of no length, which give no move. Degree 3, 5 points and knots
        // 0, 0, 0, 0, 0.5, 1, 1, 1, 1 give two moves: 0 to 0.5 and 0.5 to 1.
        if (!(U[i] < U[i + 1])) continue;
        swept::TipPath path;
        path.kind = swept::TipPath::Kind::Curve;
        path.curve = curve;
        path.first = U[i];
        path.last = U[i + 1];
        const PathPose end{FromVec3(curve->PointAt(U[i + 1])), axis_};
        const std::optional<double> gap = EndsGap(*last_, end, path);
        // Only the first span may start off the tool's position, by the tolerance used above.
        // Later spans start at the end just computed for the one before and get rounding alone.
        const double allowed = i == curve->Degree() ? kOnCircle + 1e-7 * Size3(start) : 0.0;
        if (!gap || !(*gap <= allowed + 1e-9 * std::max(Size3(last_->tip), Size3(end.tip))))
            throw PathError(where + "the curve's points near " + Shown(end.tip) +
                            " are too far apart from each other to be placed in doubles");
        // Uses the line of the NURBS statement, because statementLine_ has moved on to whatever
        // closed the block. push() also sets last_ for the next span.
        push(end, rapid, path, c.line);
    }
}

// Queues no move itself: it sets the depth that later GOTOs drill to, until CYCLE/OFF.
void PathReader::cycle(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    const std::string kind = Upper(Trim(fields[0]));
    if (kind == "OFF") {
        // lastCycle_ stays, so that CYCLE/ON can take up the same depth again.
        cycle_.reset();
        return;
    }
    Cycle c{line, 0};
    bool haveDepth = false;
    if (kind == "ON") {
        if (!lastCycle_) throw PathError(LineText(line) + "CYCLE/ON without a cycle before it");
        // The earlier depth is only the default; a FEDTO or DEPTH in the same statement replaces
        // it.
        c.depth = lastCycle_->depth;
        haveDepth = true;
    } else if (!DrillingCycle(kind)) {
        throw PathError(LineText(line) + "CYCLE: " + Quote(kind) +
                        " is not a drilling cycle (DRILL, DEEP, BRKCHP, TAP, BORE, REAM, CSINK, "
                        "CBORE, SPOT or FACE)");
    }
    // The depth: after FEDTO or DEPTH, or else the first number after the cycle's words (its
    // kind's own, DEEP or BRKCHP, and the like), before any other parameter.
    static const char* const parameters[] = {"RAPTO", "RTRCTO", "CLEAR", "STEP", "DWELL", "RETURN",
                                             "MMPM",  "IPM",    "MMPR",  "IPR",  "INCR"};
    // These words leave the search for the depth open: in CYCLE/TAP,RIGID,5 the 5 is still the
    // depth.
    static const char* const words[] = {"AUTO",  "DEEP",  "BRKCHP", "DRAG",   "NODRAG",
                                        "FLOAT", "RIGID", "ORIENT", "MANUAL", "REV",
                                        "SEC",   "ON",    "TEXT"};
    const auto among = [](const std::string& word, const auto& list) {
        return std::find_if(std::begin(list), std::end(list),
                            [&](const char* k) { return word == k; }) != std::end(list);
    };
    bool positional = kind != "ON", keyword = false;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string word = Upper(Trim(fields[i]));
        if (word.empty() || !IsAsciiLetter(static_cast<unsigned char>(word.front()))) {
            const double v = Number(fields[i], line, "CYCLE");
            // In CYCLE/DRILL,RAPTO,2,FEDTO,-5 the word RAPTO ends the positional search, so the 2
            // is checked and dropped, and FEDTO gives 5. The sign is ignored because the plunge
            // direction comes from the axis.
            if (positional && !keyword) {
                c.depth = length(std::abs(v));
                haveDepth = true;
            }
            positional = false;
            continue;
        }
        if (word == "FEDTO" || word == "DEPTH") {
            if (i + 1 == fields.size())
                throw PathError(LineText(line) + "CYCLE: " + word + " takes the depth after it");
            const double v = Number(fields[++i], line, "CYCLE");
            c.depth = length(std::abs(v));
            haveDepth = keyword = true;
            positional = false;
        } else if (word == "BACK") {
            throw PathError(LineText(line) +
                            "CYCLE: a back boring cuts upward from under the hole, which is not "
                            "read here");
        } else if (among(word, parameters)) {
            positional = false;
        } else if (!among(word, words)) {
            throw PathError(LineText(line) + "CYCLE: " + Quote(word) +
                            " is not a cycle parameter read here");
        }
    }
    if (!haveDepth)
        throw PathError(LineText(line) + "CYCLE/" + kind +
                        " gives no depth (FEDTO, DEPTH or its first number)");
    if (c.depth > kMaxCoordinate)
        throw PathError(LineText(line) + "CYCLE: the depth " + Shortest(c.depth) +
                        " is out of range (at most 1e100)");
    cycle_ = c;
    lastCycle_ = c;
}

void PathReader::units(const std::vector<std::string_view>& fields)
{
    const std::string unit = Upper(Trim(fields[0]));
    if (fields.size() == 1 && (unit == "MM" || unit == "MILLIM")) {
        scale_ = 1;
    } else if (fields.size() == 1 && (unit == "INCH" || unit == "INCHES")) {
        scale_ = 25.4;
        // Stays set even if UNITS/MM follows, as note() speaks of the file as a whole.
        inches_ = true;
    } else {
        throw PathError(LineText(statementLine_) + "UNITS takes MM, INCH or INCHES, not " +
                        Quote(Trim(fields.size() == 1 ? fields[0] : std::string_view(unit))));
    }
}

// Each MSYS replaces the one before and is not combined with it. The axis and last pose kept by
// the reader are in the part's frame already, so they need no change.
void PathReader::msys(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    if (fields.size() != 9)
        throw PathError(LineText(line) + "MSYS takes x, y, z and its x and y axes, 9 values, not " +
                        Values(fields.size()));
    const std::vector<double> v = Numbers(fields, 0, 9, line, "MSYS");
    const Vec origin{v[0], v[1], v[2]};
    if (!Within3(origin))
        throw PathError(LineText(line) + "MSYS: the origin " + Shown(origin) +
                        " is out of range (at most 1e100 in size)");
    const std::optional<Vec> x = Unit3({v[3], v[4], v[5]}), y = Unit3({v[6], v[7], v[8]});
    if (!x || !y) throw PathError(LineText(line) + "MSYS: an axis has length 0");
    const double c = Dot3(*x, *y);
    if (std::abs(c) > 1e-4)
        throw PathError(LineText(line) + "MSYS: its x and y axes are not perpendicular (cosine " +
                        Shortest(c) + ")");
    // Compared exactly on the file's numbers. Dropping the transform lets toPart() return points
    // without the rounding of a needless rotation.
    const bool identity = origin == Vec{0, 0, 0} && Vec{v[3], v[4], v[5]} == Vec{1, 0, 0} &&
                          Vec{v[6], v[7], v[8]} == Vec{0, 1, 0};
    if (identity) {
        msys_.reset();
        return;
    }
    Transform t;
    // Scaled by the units in force now, so a later UNITS does not affect a frame already set.
    t.origin = Scale3(origin, scale_);
    t.x = *x;
    // y may be off square by a cosine of up to 1e-4. Removing its part along x makes the frame
    // exactly orthogonal but for rounding, which turnToPart() needs to keep lengths.
    t.y = *Unit3(Sub3(*y, Scale3(*x, c)));
    t.z = Cross3(t.x, t.y);
    msys_ = t;
}

void PathReader::tlaxis(const std::vector<std::string_view>& fields)
{
    const std::size_t line = statementLine_;
    if (fields.size() != 3)
        throw PathError(LineText(line) + "TLAXIS takes i, j, k, not " + Values(fields.size()));
    const std::vector<double> v = Numbers(fields, 0, 3, line, "TLAXIS");
    const std::optional<Vec> a = Unit3({v[0], v[1], v[2]});
    if (!a) throw PathError(LineText(line) + "TLAXIS: the tool axis has length 0");
    // Holds for later poses that give no axis of their own; no move is queued and the last pose
    // keeps its axis.
    axis_ = msys_ ? *Unit3(turnToPart(*a)) : *a;
}

void PathReader::aptStatement(const std::string& statement)
{
    const std::size_t line = statementLine_;
    std::string_view rest = Trim(statement);
    // front() is valid because nextStatement() returns only text that is not blank.
    if (!IsAsciiLetter(static_cast<unsigned char>(rest.front())))
        throw PathError(LineText(line) + "a statement starts with its word, not " + Quote(rest));
    std::size_t end = 1;
    bool plain = true;
    while (end < rest.size()) {
        const auto c = static_cast<unsigned char>(rest[end]);
        // Bytes outside ASCII are gathered into the word, not treated as its end, so that the
        // refusal can show the word in full.
        if (c >= 0x80)
            plain = false;
        else if (!IsWordByte(c))
            break;
        ++end;
    }
    if (!plain)
        throw PathError(LineText(line) + "a record's word is plain ASCII, not " +
                        Escaped(rest.substr(0, end)));
    std::string word = Upper(rest.substr(0, end));
    rest = Trim(rest.substr(end));
    // Joined into one word so that ignore() counts these headings under a name of their own.
    if (word == "TOOL" && Upper(rest.substr(0, 4)) == "PATH") {
        word = "TOOL PATH";  // NX's heading of each operation
        rest = Trim(rest.substr(4));
    }

    // A NURBS block ends at its first statement that is neither KNOT nor CNTRL.
    if (curve_ && word != "KNOT" && word != "CNTRL") finishCurve();

    // Must match the dispatch below, whose final else is tlaxis(): a word added here alone would
    // be read as a TLAXIS.
    static const char* const read[] = {"GOTO",   "FROM",  "GODLTA", "CUTTER", "TLDATA",
                                       "CIRCLE", "NURBS", "KNOT",   "CNTRL",  "CYCLE",
                                       "UNITS",  "MSYS",  "TLAXIS"};
    const bool known = std::find_if(std::begin(read), std::end(read),
                                    [&](const char* w) { return word == w; }) != std::end(read);
    // A word outside the list, such as RAPID, may stand between the two and then applies to the
    // arc.
    if (arc_ && known && word != "GOTO")
        throw PathError(LineText(line) + word + " between the CIRCLE of line " +
                        std::to_string(arc_->line) + " and the GOTO that ends its arc");
    if (known) {
        if (rest.empty() || rest.front() != '/') {
            if (word != "NURBS")
                throw PathError(LineText(line) + word + " takes its parameters after a '/'");
            // Stands for an empty parameter list, so NURBS alone takes the same way as NURBS/.
            rest = "/";
        }
        // The fields are views into the statement, which lives until the handler returns.
        const std::vector<std::string_view> fields = Fields(rest.substr(1));
        if (word == "GOTO" || word == "FROM")
            gotoStatement(fields, word);
        else if (word == "GODLTA")
            godlta(fields);
        else if (word == "CUTTER")
            cutter(fields);
        else if (word == "TLDATA")
            tldata(fields);
        else if (word == "CIRCLE")
            circle(fields);
        else if (word == "NURBS")
            nurbs(fields);
        else if (word == "KNOT")
            knot(fields);
        else if (word == "CNTRL")
            controlPoint(fields, word);
        else if (word == "CYCLE")
            cycle(fields);
        else if (word == "UNITS")
            units(fields);
        else if (word == "MSYS")
            msys(fields);
        else
            tlaxis(fields);
        return;
    }
    if (word == "RAPID") {
        rapidNext_ = true;
        return;
    }
    // CUTCOM/OFF asks for no compensation, so it is counted with the ignored words instead of
    // being refused.
    const bool off = word == "CUTCOM" && !rest.empty() && rest.front() == '/' &&
                     Upper(Trim(Fields(rest.substr(1))[0])) == "OFF";
    if ((word == "CUTCOM" && !off) || word == "COPY" || word == "TRACUT" || word == "INDEX" ||
        word == "GOHOME" || word == "RETRCT")
        throw PathError(LineText(line) + word +
                        " moves the tool off the poses given (compensating, repeating, "
                        "transforming or retracting them), which is not read here");
    // A part program's motions drive the tool along its geometry: the cutter locations they
    // reach are not in the file until a CAM system has computed them.
    for (const char* motion :
         {"GO", "GOFWD", "GOBACK", "GOLFT", "GORGT", "GOUP", "GODOWN", "INDIRV", "INDIRP", "PSIS"})
        if (word == motion)
            throw PathError(LineText(line) + word +
                            " is a part program's motion along its geometry, not a cutter "
                            "location: the poses it reaches are not in the file");
    // Whatever is left does not change the poses read here; it is counted so that note() can tell
    // the user what was skipped.
    ignore(std::move(word));
}

void PathReader::csvRow(const std::string& row)
{
    const std::size_t line = statementLine_;
    const std::vector<std::string_view> fields = Fields(row);
    if (!headerChecked_) {
        // Set before the attempt, so only the first row that is not blank can pass as a header; a
        // later row with text in it is refused.
        headerChecked_ = true;
        try {
            Number(fields[0], line, "row");
        } catch (const PathError&) {
            return;  // a header line: its first field is not a number
        }
    }
    if (fields.size() != 6)
        throw PathError(LineText(line) + "a row takes x,y,z,i,j,k, not " +
                        std::to_string(fields.size()) + " field" + (fields.size() == 1 ? "" : "s"));
    // The numbers are taken as they stand, with no scale or frame applied, and the move is never
    // rapid.
    push(Pose(fields, axis_, line, "row"), false, {}, line);
}

std::string IgnoredSummary(const std::map<std::string, std::size_t>& ignored)
{
    std::string text;
    // The map runs in the order of its keys, so the same counts give the same text, such as
    // "FEDRAT 3, SPINDL 1".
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
