// The web page's entry points into the calculator, called from JavaScript. Each returns a text
// the page reads (JSON, but a press's steps); the text stays valid until the next call.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/commands.h"
#include "calculator/scenario.h"
#include "calculator/session.h"
#include "cli/curve_options.h"
#include "cli/option_reader.h"
#include "cli/scallop_options.h"
#include "io/curve_csv.h"
#include "math/machining/setup_sheet.h"
#include "page_fields.h"

// Each call of the page forgets, as it answers, the results its functions remembered: they would
// make a repeated call cheaper than a first.
extern "C" void torus_forget_recent_results(void);

namespace {

std::string g_answer;
// Its length, which the page reads where it stands (ts_answer_length_at): searching memory for
// the answer's end costs the page more than decoding it.
std::uint32_t g_answerLength = 0;
std::unique_ptr<web::PageFields> g_fields;
std::unique_ptr<calculator::Session> g_session;

// The last scallop answered, for its setup sheet.
struct Answered {
    machining::Cutter cutter;
    machining::Pose pose;
    machining::Passes passes;
    double fluteLength;
    machining::Scallop scallop;
};
std::optional<Answered> g_scallop;

const char* Answer(std::string text)
{
    torus_forget_recent_results();
    g_answer = std::move(text);
    g_answerLength = static_cast<std::uint32_t>(g_answer.size());
    return g_answer.c_str();
}

std::string ErrorObject(const std::string& message)
{
    std::string doc = "{\"error\":";
    calculator::AppendJsonString(doc, message);
    return doc += '}';
}

// A command line as the page hands it over: the arguments joined by U+001F, which no number
// or option holds.
std::vector<std::string> Arguments(const char* json)
{
    std::vector<std::string> args;
    const std::string text(json);
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t to = text.find('\x1f', from);
        args.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) break;
        from = to + 1;
    }
    if (text.empty()) args.clear();
    return args;
}

// The fields' texts as a press hands them over: joined by U+001F, each U+001B or U+001F of a
// text escaped by a U+001B before it (UTF-8 holds neither byte inside a character). Empty
// unless there is one text a field.
std::vector<std::string> FieldTexts(const char* joined)
{
    std::vector<std::string> texts(1);
    texts.reserve(calculator::kFields.size());
    const char* kept = joined;
    for (const char* c = joined;; ++c) {
        if (*c != '\0' && *c != '\x1f' && *c != '\x1b') continue;
        texts.back().append(kept, c);
        if (*c == '\0') break;
        if (*c == '\x1f') {
            texts.emplace_back();
            kept = c + 1;
        } else if (c[1] == '\x1b' || c[1] == '\x1f') {  // the escaped character stands for itself
            kept = ++c;
        } else {
            kept = c;  // a lone U+001B is itself
        }
    }
    if (texts.size() != calculator::kFields.size()) texts.clear();
    return texts;
}

// Points for a drawing: nine significant digits are finer than any screen.
void AppendPoints(std::string& doc, const std::vector<machining::ProfilePoint>& points)
{
    char text[32];
    const auto number = [&](double v) {
        doc.append(text,
                   std::to_chars(text, text + sizeof text, v, std::chars_format::general, 9).ptr);
    };
    doc += '[';
    for (std::size_t i = 0; i < points.size(); ++i) {
        doc += i > 0 ? ",[" : "[";
        number(points[i].across);
        doc += ',';
        number(points[i].up);
        doc += ']';
    }
    doc += ']';
}

}  // namespace

extern "C" {

// Where the length of each answer stands, in bytes, once the call has returned.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* ts_answer_length_at() { return &g_answerLength; }

// The window's Load: a new session with every field at its initial text; numbers are written
// with `separator`. Returns the fields.
EMSCRIPTEN_KEEPALIVE const char* ts_start(const char* separator)
{
    g_session.reset();
    g_fields = std::make_unique<web::PageFields>();
    g_session = std::make_unique<calculator::Session>(*g_fields, separator);
    return Answer(g_fields->textsJson());
}

// Presses a button by its control name, the fields holding the texts the user typed (in the
// window's order of the fields, ts_start's, as FieldTexts takes them): the steps the command took,
// in their order, as PageFields gives them; "e", U+001F and a reason where the press is not one.
EMSCRIPTEN_KEEPALIVE const char* ts_press(const char* button, const char* texts)
{
    const auto id = calculator::ButtonByName(button);
    std::vector<std::string> typed = FieldTexts(texts);
    if (!id || typed.empty())
        return Answer(
            "e\x1f"
            "a press takes a button and every field's text");
    for (std::size_t i = 0; i < calculator::kFields.size(); ++i)
        g_fields->type(calculator::kFields[i].id, std::move(typed[i]));
    calculator::Press(*id, *g_session);
    return Answer(g_fields->takeSteps());
}

// The scallop command's answer for its options (the arguments joined by U+001F): "j" and the
// text `scallop --format json` writes, "g" and the gouge's text, or "e" and the reason; the JSON
// as it is, since the page shows its digits and reads it once.
EMSCRIPTEN_KEEPALIVE const char* ts_scallop(const char* arguments)
{
    g_scallop.reset();
    calculator::ScallopOptions scallop;
    calculator::OptionReader options("scallop", "");
    scallop.addTo(options);
    machining::ScallopAnswer answer;
    machining::Passes passes;
    try {
        std::ostringstream help;
        options.read(Arguments(arguments), help);
        answer = scallop.answer(passes);
    } catch (const std::invalid_argument& e) {
        return Answer(std::string("e") + e.what());
    }
    if (answer.refusal == machining::Refusal::Gouges)
        return Answer("g" + calculator::GougeText(answer.gouge));
    const double flute = scallop.pass.fluteLength();
    g_scallop = Answered{scallop.pass.cutter(), scallop.pass.pose(), passes, flute, answer.scallop};
    return Answer("j" + calculator::ScallopJson(answer.scallop, passes, flute));
}

// The setup sheet's lines for the last scallop answered, as the profile command draws them:
// {"first": [[ACROSS, UP], ...], "second", "third" (zig-zag's next but one pass, else empty),
// "surface", "marks": [the second contact, the cusp, the surface below it]}, or {} when the last
// question had no answer.
EMSCRIPTEN_KEEPALIVE const char* ts_scallop_sheet()
{
    if (!g_scallop) return Answer("{}");
    const Answered& a = *g_scallop;
    const machining::Cutter& cutter = a.cutter;
    const machining::Passes& passes = a.passes;
    const machining::Scallop& found = a.scallop;
    const double size = cutter.R + cutter.r;
    const std::vector<machining::ProfilePoint> first =
        machining::FirstPass(machining::PassProfile(cutter, a.pose, a.fluteLength), 1.5 * cutter.r);
    // Zig-zag's cusps alternate, and the higher may lie between the second pass and the third,
    // which runs as the first.
    const bool zigzag = passes.pattern == machining::Pattern::Zigzag;
    machining::Passes oneWay = passes;
    oneWay.pattern = machining::Pattern::OneWay;
    std::vector<machining::ProfilePoint> second, third;
    double from = 0, to = 0;
    for (const machining::ProfilePoint& q : first) {
        second.push_back(machining::Place(passes, found.stepover, q));
        if (zigzag) third.push_back(machining::Place(oneWay, 2 * found.stepover, q));
        for (const machining::ProfilePoint& p : {q, second.back()})
            if (p.up <= 2.5 * size) from = std::min(from, p.across), to = std::max(to, p.across);
        if (zigzag && third.back().up <= 2.5 * size) to = std::max(to, third.back().across);
    }
    const std::vector<machining::ProfilePoint> surface =
        machining::Surface(passes, from - 0.05 * size, to + 0.05 * size);
    std::string doc = "{\"first\":";
    AppendPoints(doc, first);
    doc += ",\"second\":";
    AppendPoints(doc, second);
    doc += ",\"third\":";
    AppendPoints(doc, third);
    doc += ",\"surface\":";
    AppendPoints(doc, surface);
    doc += ",\"marks\":";  // the second contact, the cusp and the surface below it
    AppendPoints(doc, {machining::Place(passes, found.stepover, {0, 0}), found.cusp,
                       machining::CuspFoot(passes, found.cusp)});
    doc += '}';
    return Answer(doc);
}

// The curve command's CSV for its options (the cutter's, --from, --to, --step):
// {"csv": TEXT, "notes": [TEXT, ...]} or {"error": TEXT}.
EMSCRIPTEN_KEEPALIVE const char* ts_curve(const char* arguments)
{
    sections::CurveRequest request;
    calculator::CutterOptions cutter;
    calculator::OptionReader options("curve", "", calculator::MissingValue::UnknownOrMissing);
    options.number("--from", request.from);
    options.number("--to", request.to);
    options.number("--step", request.step);
    options.cutter(cutter);
    try {
        std::ostringstream help;
        options.read(Arguments(arguments), help);
        request.cutter = cutter.cutter();
        calculator::CheckCurveRange(request);
        // A page draws a few thousand points; the command line writes any number.
        if (sections::SectionCount(request) > 100000)
            throw calculator::InputError("more than 100000 sections: take a larger step");
    } catch (const calculator::InputError& e) {
        return Answer(ErrorObject(e.what()));
    }
    std::ostringstream csv;
    const sections::CurveCounts counts = curve::WriteCurveCsv(request, csv);
    std::string doc = "{\"csv\":";
    calculator::AppendJsonString(doc, csv.str());
    doc += ",\"notes\":[";
    bool first = true;
    for (const std::string& note : calculator::LeftOutNotes(counts)) {
        if (!first) doc += ',';
        first = false;
        calculator::AppendJsonString(doc, note);
    }
    return Answer(doc += "]}");
}

}  // extern "C"
