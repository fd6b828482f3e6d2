/*
 * Reads triangles from STL, PLY or OBJ, passes them one by one to the caller's `each` and returns
 * how many there were. DesignFormatOf() picks a format from a file name, and ReadDesign() sends
 * the stream to that format's reader. STL triangles go out as they are parsed; PLY and OBJ store
 * the vertices, look up a face's corners among them and split the polygon with Fan(). Malformed
 * input throws DesignError, and by then the triangles before the fault have already reached
 * `each`.
 */
#include "io/design_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "cli/option_reader.h"

namespace calculator {
namespace {

using machined::Triangle;
using swept::Vec3;

std::string Lower(std::string_view s)
{
    std::string out(s);
    // The cast matters: std::tolower is undefined for a negative value, which a byte above 127 is
    // where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string LineAt(std::size_t line) { return "line " + std::to_string(line) + ": "; }
std::string ByteAt(std::uint64_t byte) { return "byte " + std::to_string(byte) + ": "; }

// Needed for binary input, whose bits can spell NaN or an infinity; Number() already turns these
// away in text.
bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The words of a line of text, split at blanks.
std::vector<std::string_view> Words(std::string_view line)
{
    // The words are views into `line` and hold only while its characters stay where they are.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // After trailing blanks `start` is already the end of the line, so no empty word is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A number as text: a finite double, with an optional '+' that from_chars does not take.
std::optional<double> Number(std::string_view text)
{
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole word has to be used up: "1.5mm" stops at the 'm' and gives nothing. from_chars
    // does accept "inf" and "nan", hence the last test.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Lines of a text, counted from 1, any line end (\n, \r\n, \r) taken.
class Lines {
public:
    explicit Lines(std::istream& in) : in_(in) {}

    // False only when no character at all was left. An empty line is still a line, so the
    // numbering matches the file; "a\n" is one line, as the following call meets the end at once.
    bool next(std::string& line)
    {
        line.clear();
        int c;
        bool any = false;
        while ((c = in_.get()) != std::char_traits<char>::eof()) {
            any = true;
            if (c == '\n') break;
            if (c == '\r') {
                // Looks one character ahead so that "\r\n" ends one line and not two.
                if (in_.peek() == '\n') in_.get();
                break;
            }
            line.push_back(static_cast<char>(c));
        }
        if (!any) return false;
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }

private:
    std::istream& in_;
    std::size_t number_ = 0;
};

// Hands over the fan of triangles of a polygon.
void Fan(const std::vector<Vec3>& corners, const std::function<void(const Triangle&)>& each,
         std::size_t& count)
{
    // Corner 0 is in each triangle: corners 0 1 2 3 give (0, 1, 2) and (0, 2, 3). Fewer than three
    // corners give none, and adding to k instead of subtracting from size() avoids wrapping round
    // on an empty list.
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        each({corners[0], corners[k], corners[k + 1]});
        ++count;
    }
}

// ---- STL ----

std::size_t ReadAsciiStl(std::istream& in, const std::function<void(const Triangle&)>& each)
{
    Lines lines(in);
    std::string line;
    std::size_t count = 0;
    // One step per line that is not blank, chosen by the line's first word: Solid, Facet, Loop,
    // LoopDone and back to Solid for the next facet. After 'endsolid' the state is Outside again,
    // so a file may hold several solids, counted together.
    enum class State { Outside, Solid, Facet, Loop, LoopDone } state = State::Outside;
    std::vector<Vec3> corners;
    bool any = false;
    while (lines.next(line)) {
        const auto words = Words(line);
        if (words.empty()) continue;
        const std::string word = Lower(words[0]);
        const std::string where = LineAt(lines.number());
        // Throws if the line does not fit the state, so the code after a call can rely on the
        // condition. The message quotes the word as the file has it, not in lower case.
        auto expect = [&](bool ok, const char* what) {
            if (!ok) throw DesignError(where + what + ", not '" + std::string(words[0]) + "'");
        };
        switch (state) {
        case State::Outside:
            expect(word == "solid", "a solid starts with 'solid'");
            state = State::Solid;
            any = true;
            break;
        case State::Solid:
            if (word == "endsolid") {
                state = State::Outside;
                break;
            }
            expect(word == "facet", "expected 'facet' or 'endsolid'");
            // A bare 'facet' passes too. The three words of the normal are counted but not parsed,
            // as nothing here uses them.
            if (words.size() != 1 && !(words.size() == 5 && Lower(words[1]) == "normal"))
                throw DesignError(where + "a facet line is 'facet normal NX NY NZ'");
            state = State::Facet;
            break;
        case State::Facet:
            expect(word == "outer" && words.size() == 2 && Lower(words[1]) == "loop",
                   "expected 'outer loop'");
            corners.clear();
            state = State::Loop;
            break;
        case State::Loop:
            if (word == "endloop") {
                // LoopDone indexes three corners, so the number is settled here; a fourth vertex
                // is read and refused only at 'endloop'.
                if (corners.size() != 3)
                    throw DesignError(where + "a facet has 3 vertices, not " +
                                      std::to_string(corners.size()));
                state = State::LoopDone;
                break;
            }
            expect(word == "vertex", "expected 'vertex' or 'endloop'");
            if (words.size() != 4) throw DesignError(where + "a vertex line is 'vertex X Y Z'");
            {
                const auto x = Number(words[1]), y = Number(words[2]), z = Number(words[3]);
                if (!x || !y || !z)
                    throw DesignError(where + "a vertex takes three finite numbers");
                corners.push_back({*x, *y, *z});
            }
            break;
        case State::LoopDone:
            expect(word == "endfacet", "expected 'endfacet'");
            // The triangle goes out only at 'endfacet', so a facet cut off before that is neither
            // passed on nor counted.
            each({corners[0], corners[1], corners[2]});
            ++count;
            state = State::Solid;
            break;
        }
    }
    // A file of nothing but blank lines ends up here as well.
    if (!any) throw DesignError("line 1: the file is empty");
    if (state != State::Outside)
        throw DesignError(LineAt(lines.number()) + "the file ends inside a " +
                          (state == State::Solid ? "solid, before its 'endsolid'" : "facet"));
    return count;
}

float LittleFloat(const unsigned char* p)
{
    // Shifts the bytes in from the highest down, so the result does not depend on the machine's
    // byte order: 00 00 80 3F becomes 0x3F800000, which is 1.0.
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k) bits = bits << 8 | p[k];
    return std::bit_cast<float>(bits);
}

std::uint32_t LittleUint(const unsigned char* p)
{
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 128
    // or more would be shifted into the sign.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::size_t ReadBinaryStl(std::istream& in, const unsigned char* header,
                          const std::function<void(const Triangle&)>& each)
{
    // The count is the last four bytes of the header, which the caller has already read, so the
    // stream stands at the first record. Bytes after the last announced triangle are not looked
    // at.
    const std::uint32_t announced = LittleUint(header + 80);
    unsigned char record[50];
    for (std::uint32_t k = 0; k < announced; ++k) {
        in.read(reinterpret_cast<char*>(record), sizeof record);
        // Multiplied in 64 bits, since 50 * k passes 2^32 at about 86 million triangles.
        const std::uint64_t at = 84 + std::uint64_t{50} * k;
        // gcount() says how much of a cut-off record came in: with 10 bytes of the second triangle
        // (k = 1) the message names byte 84 + 50 + 10 = 144.
        if (in.gcount() != static_cast<std::streamsize>(sizeof record))
            throw DesignError(ByteAt(at + static_cast<std::uint64_t>(in.gcount())) +
                              "the file ends inside triangle " + std::to_string(k + 1) +
                              " of the " + std::to_string(announced) + " its header announces");
        // A record is a normal of 12 bytes, three corners of 12 bytes each and 2 more bytes; only
        // the corners are used. Corner 1 starts at 12 + 12 = 24.
        Vec3 v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = {LittleFloat(record + 12 + 12 * c), LittleFloat(record + 16 + 12 * c),
                    LittleFloat(record + 20 + 12 * c)};
        if (!Finite(v[0]) || !Finite(v[1]) || !Finite(v[2]))
            throw DesignError(ByteAt(at + 12) + "triangle " + std::to_string(k + 1) +
                              " has a coordinate that is not finite");
        each({v[0], v[1], v[2]});
    }
    return announced;
}

std::size_t ReadStl(std::istream& in, const std::function<void(const Triangle&)>& each)
{
    unsigned char header[84];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A short file sets the fail bit but still leaves its bytes in `header`, so the number read
    // decides what follows, not the state of the stream.
    const std::streamsize got = in.gcount();
    // "solid" after blanks: ASCII, unless the length is the binary one its header implies.
    std::size_t start = 0;
    while (start < static_cast<std::size_t>(got) && std::isspace(header[start])) ++start;
    const bool solid = static_cast<std::size_t>(got) >= start + 5 &&
                       Lower({reinterpret_cast<const char*>(header) + start, 5}) == "solid";
    bool binary = !solid;
    // A binary header may begin with "solid" too, so the length settles it: a count of 2 means
    // binary only if the file has exactly 84 + 2 * 50 = 184 bytes. With fewer than 84 bytes there
    // is no count, and "solid" means text.
    if (got == static_cast<std::streamsize>(sizeof header)) {
        in.clear();
        const std::streampos here = in.tellg();
        in.seekg(0, std::ios::end);
        const std::streampos end = in.tellg();
        // Back to byte 84, where ReadBinaryStl() expects the first record.
        in.seekg(here);
        // Where the stream cannot seek the length is unknown, and the first word alone decides.
        if (here != std::streampos(-1) && end != std::streampos(-1)) {
            const std::uint64_t length = static_cast<std::uint64_t>(end);
            if (solid) binary = length == 84 + std::uint64_t{50} * LittleUint(header + 80);
        }
        // A failed seek leaves the fail bit set, and with it every later read would give nothing.
        in.clear();
    }
    if (!binary) {
        // A text of under 84 bytes has left the fail bit set, and seekg() does not move a failed
        // stream.
        in.clear();
        in.seekg(0);
        if (!in) {
            // A stream that cannot go back: what was read starts the text.
            throw DesignError("line 1: an ASCII STL must be read from a file");
        }
        return ReadAsciiStl(in, each);
    }
    // A short file without "solid" counts as binary and is refused here, an empty one at byte 0.
    if (got != static_cast<std::streamsize>(sizeof header))
        throw DesignError(ByteAt(static_cast<std::uint64_t>(got)) +
                          "the file ends inside the 84-byte header of a binary STL");
    return ReadBinaryStl(in, header, each);
}

// ---- PLY ----

enum class Scalar { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

std::optional<Scalar> ScalarNamed(std::string_view name)
{
    // Each type goes by two names, matched with their case. An unknown name gives nullopt, and the
    // header parser words the refusal.
    static const std::pair<std::string_view, Scalar> names[] = {
        {"char", Scalar::Int8},      {"int8", Scalar::Int8},       {"uchar", Scalar::Uint8},
        {"uint8", Scalar::Uint8},    {"short", Scalar::Int16},     {"int16", Scalar::Int16},
        {"ushort", Scalar::Uint16},  {"uint16", Scalar::Uint16},   {"int", Scalar::Int32},
        {"int32", Scalar::Int32},    {"uint", Scalar::Uint32},     {"uint32", Scalar::Uint32},
        {"float", Scalar::Float32},  {"float32", Scalar::Float32}, {"double", Scalar::Float64},
        {"float64", Scalar::Float64}};
    for (const auto& [n, s] : names)
        if (n == name) return s;
    return std::nullopt;
}

int SizeOf(Scalar s)
{
    // The bytes one value takes in a binary body, at most the 8 that PlyValues::next() has room
    // for.
    switch (s) {
    case Scalar::Int8:
    case Scalar::Uint8:
        return 1;
    case Scalar::Int16:
    case Scalar::Uint16:
        return 2;
    case Scalar::Int32:
    case Scalar::Uint32:
    case Scalar::Float32:
        return 4;
    case Scalar::Float64:
        return 8;
    }
    return 0;
}

// For a list, `count` is the type of its length and `type` that of its items; otherwise only
// `type` counts.
struct Property {
    std::string name;
    bool list = false;
    Scalar count = Scalar::Uint8, type = Scalar::Float32;
};

struct Element {
    std::string name;
    std::uint64_t count = 0;
    // In header order, which is also the order of an item's values in the body.
    std::vector<Property> properties;
};

// The values of a PLY body, in text or in either byte order, each with where it starts.
class PlyValues {
public:
    // Starts from the lines and bytes of the header, so that refusals give positions in the whole
    // file and not in the body.
    PlyValues(std::istream& in, int format, std::size_t headerLines, std::uint64_t headerBytes)
        : in_(in), format_(format), line_(headerLines), byte_(headerBytes)
    {
    }

    // The next value of the given type, as a double; `what` names it in a refusal.
    double next(Scalar type, const std::string& what)
    {
        if (format_ == 0) return text(type, what);
        unsigned char bytes[8];
        const int size = SizeOf(type);
        in_.read(reinterpret_cast<char*>(bytes), size);
        if (in_.gcount() != size)
            throw DesignError(ByteAt(byte_ + static_cast<std::uint64_t>(in_.gcount())) +
                              "the file ends inside " + what);
        byte_ += static_cast<std::uint64_t>(size);
        // Big-endian bytes are turned round first, so that the one loop below serves both orders.
        if (format_ == 2) std::reverse(bytes, bytes + size);
        std::uint64_t bits = 0;
        for (int k = size - 1; k >= 0; --k) bits = bits << 8 | bytes[k];
        // Casting to the narrow type brings the sign back: the byte FF is 255 in `bits` but -1 as
        // Int8. The integer types have at most 32 bits, which a double holds exactly.
        switch (type) {
        case Scalar::Int8:
            return static_cast<std::int8_t>(bits);
        case Scalar::Uint8:
            return static_cast<std::uint8_t>(bits);
        case Scalar::Int16:
            return static_cast<std::int16_t>(bits);
        case Scalar::Uint16:
            return static_cast<std::uint16_t>(bits);
        case Scalar::Int32:
            return static_cast<std::int32_t>(bits);
        case Scalar::Uint32:
            return static_cast<std::uint32_t>(bits);
        case Scalar::Float32:
            return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        case Scalar::Float64:
            return std::bit_cast<double>(bits);
        }
        return 0;
    }

    // Where the value just read started, for a refusal of its meaning.
    std::string where() const { return format_ == 0 ? LineAt(line_) : ByteAt(byte_); }

    // An element's values end with its line in text.
    void endItem(const std::string& what)
    {
        // Binary items follow each other without a mark, so there is nothing to check. In text,
        // words left over are refused, and clearing the line makes the next item start on a fresh
        // one.
        if (format_ != 0) return;
        if (word_ < words_.size())
            throw DesignError(LineAt(line_) + what + " has more values than its properties");
        words_.clear();
        word_ = 0;
        haveLine_ = false;
    }

private:
    double text(Scalar type, const std::string& what)
    {
        // Blank lines before an item are skipped but counted. Once the item's line is in, the loop
        // does not run again until endItem(), so an item cannot spill over onto a second line.
        while (!haveLine_ || words_.empty()) {
            if (!std::getline(in_, buffer_))
                throw DesignError(LineAt(std::max<std::size_t>(line_, 1)) +
                                  "the file ends before " + what);
            if (!buffer_.empty() && buffer_.back() == '\r') buffer_.pop_back();
            ++line_;
            // The words point into buffer_, which getline has just overwritten, so they are split
            // anew and the position goes back to 0.
            words_ = Words(buffer_);
            word_ = 0;
            haveLine_ = true;
        }
        if (word_ >= words_.size())
            throw DesignError(LineAt(line_) + "the line ends before " + what);
        const std::string_view w = words_[word_++];
        const std::optional<double> v = Number(w);
        if (!v)
            throw DesignError(LineAt(line_) + what + " is not a finite number: '" + std::string(w) +
                              "'");
        // Tests the value and not the spelling: for an integer type "3.0" passes and "3.5" does
        // not.
        if (type != Scalar::Float32 && type != Scalar::Float64 && *v != std::floor(*v))
            throw DesignError(LineAt(line_) + what + " is not a whole number: '" + std::string(w) +
                              "'");
        return *v;
    }

    std::istream& in_;
    int format_;  // 0 ascii, 1 little-endian, 2 big-endian
    std::size_t line_;
    std::uint64_t byte_;
    std::string buffer_;
    std::vector<std::string_view> words_;
    std::size_t word_ = 0;
    bool haveLine_ = false;
};

std::size_t ReadPly(std::istream& in, const std::function<void(const Triangle&)>& each)
{
    std::string line;
    std::size_t lineNumber = 0;
    std::uint64_t bytes = 0;
    auto headerLine = [&]() {
        if (!std::getline(in, line))
            throw DesignError(LineAt(std::max<std::size_t>(lineNumber, 1)) +
                              "the file ends inside the PLY header");
        ++lineNumber;
        // Added up before a '\r' is dropped, since that byte is in the file too and binary
        // refusals count from here.
        bytes += line.size() + (in.eof() ? 0 : 1);  // the last line may end without its '\n'
        if (!line.empty() && line.back() == '\r') line.pop_back();
    };
    headerLine();
    if (line != "ply") throw DesignError("line 1: a PLY file starts with 'ply'");
    // Stays -1 until a format line is met, which is how its absence is noticed after the header.
    int format = -1;
    std::vector<Element> elements;
    for (;;) {
        headerLine();
        const auto words = Words(line);
        const std::string where = LineAt(lineNumber);
        if (words.empty()) continue;
        // getline has also taken the '\n' of this line, so the stream stands at the first byte of
        // the body.
        if (words[0] == "end_header") break;
        if (words[0] == "comment" || words[0] == "obj_info") continue;
        if (words[0] == "format") {
            if (words.size() != 3 || words[2] != "1.0")
                throw DesignError(where + "the format line is 'format TYPE 1.0'");
            if (words[1] == "ascii")
                format = 0;
            else if (words[1] == "binary_little_endian")
                format = 1;
            else if (words[1] == "binary_big_endian")
                format = 2;
            else
                throw DesignError(where + "unknown PLY format '" + std::string(words[1]) + "'");
        } else if (words[0] == "element") {
            const auto count = words.size() == 3 ? Number(words[2]) : std::nullopt;
            // Number() lets signs and fractions through, so they are ruled out here. Up to 2^53 a
            // double holds every whole number, which keeps the cast below exact.
            if (!count || *count < 0 || *count != std::floor(*count) || *count > 0x1p53)
                throw DesignError(where + "an element line is 'element NAME COUNT'");
            elements.push_back({std::string(words[1]), static_cast<std::uint64_t>(*count), {}});
        } else if (words[0] == "property") {
            // A property belongs to the element line last seen before it.
            if (elements.empty()) throw DesignError(where + "a property before any element");
            Property p;
            if (words.size() == 5 && words[1] == "list") {
                const auto count = ScalarNamed(words[2]), type = ScalarNamed(words[3]);
                // A list's length has to be of an integer type; its items may be of any type.
                if (!count || !type || *count == Scalar::Float32 || *count == Scalar::Float64)
                    throw DesignError(where + "a list property is 'property list COUNT TYPE NAME'");
                p = {std::string(words[4]), true, *count, *type};
            } else if (words.size() == 3 && ScalarNamed(words[1])) {
                // Uint8 only fills the place of the count type, which is not read for a single
                // value.
                p = {std::string(words[2]), false, Scalar::Uint8, *ScalarNamed(words[1])};
            } else {
                throw DesignError(where + "a property is 'property TYPE NAME'");
            }
            elements.back().properties.push_back(p);
        } else {
            throw DesignError(where + "unknown header line '" + std::string(words[0]) + "'");
        }
    }
    if (format < 0) throw DesignError(LineAt(lineNumber) + "the header has no format line");
    PlyValues values(in, format, lineNumber, bytes);
    std::vector<Vec3> vertices;
    bool haveVertices = false;
    std::size_t count = 0;
    std::vector<Vec3> corners;
    // The body holds the elements in header order with nothing between them, so elements of other
    // names are read through as well; skipping one would put the next at the wrong place.
    for (const Element& e : elements) {
        const bool isVertex = e.name == "vertex", isFace = e.name == "face";
        // -1 stands for not found. No property index equals it, so the comparisons below store
        // nothing for elements other than vertices and faces.
        int xi = -1, yi = -1, zi = -1, fi = -1;
        for (std::size_t k = 0; k < e.properties.size(); ++k) {
            const Property& p = e.properties[k];
            if (isVertex && !p.list) {
                if (p.name == "x") xi = static_cast<int>(k);
                if (p.name == "y") yi = static_cast<int>(k);
                if (p.name == "z") zi = static_cast<int>(k);
            }
            if (isFace && p.list && (p.name == "vertex_indices" || p.name == "vertex_index"))
                fi = static_cast<int>(k);
        }
        if (isVertex && (xi < 0 || yi < 0 || zi < 0))
            throw DesignError("the vertex element has no x, y and z");
        if (isFace && fi < 0) throw DesignError("the face element has no vertex_indices list");
        // A face's indices are looked up as they are read, so the vertices have to be there by
        // then.
        if (isFace && !haveVertices)
            throw DesignError("the face element comes before the vertex element");
        if (isVertex) {
            if (e.count > 0x1p32) throw DesignError("more than 2^32 vertices");
            // Room as the count says, within reason: a header may say more than the file holds.
            vertices.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(e.count, 1 << 20)));
            // Kept apart from vertices.empty(): a header with 0 vertices and 0 faces is in order
            // and gives 0 triangles.
            haveVertices = true;
        }
        // Items without properties hold nothing to read, however many the header counts.
        if (e.properties.empty()) continue;
        for (std::uint64_t item = 0; item < e.count; ++item) {
            const std::string what = e.name + " " + std::to_string(item + 1);
            Vec3 v;
            for (std::size_t k = 0; k < e.properties.size(); ++k) {
                const Property& p = e.properties[k];
                if (!p.list) {
                    // Colours, normals and the like are read too, only to get past them.
                    const double value = values.next(p.type, what);
                    if (static_cast<int>(k) == xi) v.x = value;
                    if (static_cast<int>(k) == yi) v.y = value;
                    if (static_cast<int>(k) == zi) v.z = value;
                    continue;
                }
                const double n = values.next(p.count, what);
                if (n < 0) throw DesignError(values.where() + what + " has a negative count");
                const bool indices = static_cast<int>(k) == fi;
                if (indices) corners.clear();
                for (double m = 0; m < n; ++m) {
                    const double index = values.next(p.type, what);
                    // The items of any other list are read and dropped.
                    if (!indices) continue;
                    // Put as a negation so that NaN, which a binary list of floats can hold, is
                    // refused too: both comparisons are false for it.
                    if (!(index >= 0 && index < static_cast<double>(vertices.size())))
                        throw DesignError(values.where() + what + " names vertex " +
                                          Shortest(index) + ", of " +
                                          std::to_string(vertices.size()));
                    corners.push_back(vertices[static_cast<std::size_t>(index)]);
                }
                // Counts triangles and not faces: a face of 4 corners adds 2, one of fewer than 3
                // adds none.
                if (indices) Fan(corners, each, count);
            }
            if (isVertex) {
                // Checked once all properties are in, since x, y and z may come in any order with
                // others between them.
                if (!Finite(v))
                    throw DesignError(values.where() + what +
                                      " has a coordinate that is not finite");
                vertices.push_back(v);
            }
            values.endItem(what);
        }
    }
    return count;
}

// ---- OBJ ----

std::size_t ReadObj(std::istream& in, const std::function<void(const Triangle&)>& each)
{
    Lines lines(in);
    std::string line;
    std::vector<Vec3> vertices;
    std::vector<Vec3> corners;
    std::size_t count = 0;
    // A single pass: a face can name only vertices from the lines above it, as the list holds no
    // others yet.
    while (lines.next(line)) {
        const auto words = Words(line);
        if (words.empty() || words[0][0] == '#') continue;
        const std::string where = LineAt(lines.number());
        if (words[0] == "v") {
            // A fifth word after the coordinates is let through but not parsed.
            if (words.size() < 4 || words.size() > 5)
                throw DesignError(where + "a vertex is 'v X Y Z'");
            const auto x = Number(words[1]), y = Number(words[2]), z = Number(words[3]);
            if (!x || !y || !z) throw DesignError(where + "a vertex takes three finite numbers");
            vertices.push_back({*x, *y, *z});
        } else if (words[0] == "f") {
            if (words.size() < 4) throw DesignError(where + "a face has at least 3 vertices");
            corners.clear();
            for (std::size_t k = 1; k < words.size(); ++k) {
                // v, v/vt, v//vn or v/vt/vn: the vertex's number, from 1, or back from the last.
                const std::string_view w = words[k].substr(0, words[k].find('/'));
                // Without a '/' find() gives npos and substr() takes the whole word, so both "7"
                // and "7/2/5" leave "7" to parse.
                long long index = 0;
                const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), index);
                if (ec != std::errc() || end != w.data() + w.size() || index == 0)
                    throw DesignError(where + "a face's vertex is a number, not '" +
                                      std::string(words[k]) + "'");
                const long long n = static_cast<long long>(vertices.size());
                // With 8 vertices so far, 1 becomes 0, -1 becomes 7 and -8 becomes 0; 9 becomes 8
                // and -9 becomes -1, both outside the list and refused below.
                const long long at = index > 0 ? index - 1 : n + index;
                if (at < 0 || at >= n)
                    throw DesignError(where + "a face names vertex " + std::to_string(index) +
                                      ", of " + std::to_string(n));
                corners.push_back(vertices[static_cast<std::size_t>(at)]);
            }
            // A face of n corners gives n - 2 triangles, so the count returned is of triangles
            // here too.
            Fan(corners, each, count);
        }
        // Normals, texture coordinates, groups, materials, lines: no surface of their own.
    }
    return count;
}

}  // namespace

std::optional<DesignFormat> DesignFormatOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // A '/' after the last dot means the dot is in a directory's name: "v1.2/part" has no
    // extension, while "v1.2/part.STL" is taken as STL.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return std::nullopt;
    const std::string ext = Lower(name.substr(dot + 1));
    if (ext == "stl") return DesignFormat::Stl;
    if (ext == "ply") return DesignFormat::Ply;
    if (ext == "obj") return DesignFormat::Obj;
    return std::nullopt;
}

std::size_t ReadDesign(std::istream& in, DesignFormat format,
                       const std::function<void(const machined::Triangle&)>& each)
{
    // Whatever a reader or `each` throws goes through to the caller, so a count comes back only
    // for a design read to its end.
    switch (format) {
    case DesignFormat::Stl:
        return ReadStl(in, each);
    case DesignFormat::Ply:
        return ReadPly(in, each);
    case DesignFormat::Obj:
        return ReadObj(in, each);
    }
    return 0;
}

}  // namespace calculator
