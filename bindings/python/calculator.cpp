// The calculator's fields and buttons without a window: Calculator, a press at a time, and
// run() and run_many(), scenarios in the batch line's form through the library's batch engine.
#include "keywords.h"
#include "subjects.h"

#include <optional>
#include <string>
#include <vector>

namespace bindings {

namespace {

// The most jobs run_many runs on, as the command line's --jobs takes them.
constexpr int kMaxJobs = 1024;

// Text the calculator holds as Python text; a byte that is not UTF-8 reads as U+FFFD.
py::str Text(const std::string& text)
{
    // The length is passed, so a NUL inside the text does not end it early. With "replace" a
    // malformed byte does not fail the call; what can still fail, such as running out of memory,
    // returns null with Python's error set, which the next line carries on as a C++ exception.
    PyObject* s =
        PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace");
    if (!s) throw py::error_already_set();
    // The decoder hands over a new reference, so it is stolen; borrowing would add a second count
    // and leak the string.
    return py::reinterpret_steal<py::str>(s);
}

// Whatever is neither Press nor Message reads as "failure", so a further kind needs its own branch
// here to be told apart.
const char* EventKey(ts::Event::Kind kind)
{
    using Kind = ts::Event::Kind;
    return kind == Kind::Press ? "press" : kind == Kind::Message ? "message" : "failure";
}

// One single-key dict an event, in the order given. Calculator::press and Document both use it, so
// a live session and a batch scenario report in the same shape.
py::list Events(const std::vector<ts::Event>& events)
{
    py::list list;
    for (const ts::Event& e : events) {
        py::dict event;
        event[EventKey(e.kind)] = Text(e.text);
        list.append(event);
    }
    return list;
}

py::dict Fields(const std::vector<ts::FieldText>& fields)
{
    py::dict all;
    // A dict keeps the order of insertion, so the fields come out in the vector's order.
    for (const ts::FieldText& f : fields) all[py::str(f.name)] = Text(f.text);
    return all;
}

// {"events": [...], "fields": {...}}, as the headless driver writes it.
py::dict Document(const ts::ScenarioResult& result)
{
    py::dict document;
    document["events"] = Events(result.events);
    document["fields"] = Fields(result.fields);
    return document;
}

// One session from the initial texts, driven a press at a time.
class Calculator {
public:
    // The comma expression runs CheckSeparator before calculator_ is built and then passes on
    // separator itself; a throw there leaves no Calculator behind.
    explicit Calculator(const std::string& separator)
        : calculator_((ts::CheckSeparator(separator, kKeywords), separator))
    {
    }

    void set(const std::string& field, const py::str& text)
    {
        // The field gets UTF-8 bytes, the encoding Text reads on the way back.
        calculator_.set(field, text.cast<std::string>());
    }

    py::list press(const std::string& button) { return Events(calculator_.press(button)); }

    py::str text(const std::string& field) const { return Text(calculator_.text(field)); }

    py::dict fields() const { return Fields(calculator_.fields()); }

    const std::string& decimalSeparator() const { return calculator_.decimalSeparator(); }

private:
    // All of a session's state. No method releases the GIL around it, unlike Run and RunMany,
    // which work on values of their own.
    ts::Calculator calculator_;
};

// A scenario given as Python steps, read as the batch reads its lines.
ts::Scenario ReadSteps(const py::handle& steps)
{
    // json.dumps writes no line breaks by default and escapes those inside strings, so the steps
    // become the single line ReadScenario takes. Tuples serve as well as lists; an object JSON
    // cannot hold raises Python's own TypeError here.
    const auto line = py::module_::import("json").attr("dumps")(steps).cast<std::string>();
    return ts::ReadScenario(line);
}

py::object Run(const py::object& steps, const std::string& separator)
{
    ts::CheckSeparator(separator, kKeywords);
    const ts::Scenario scenario = ReadSteps(steps);
    ts::ScenarioResult result;
    {
        // Only C++ values are touched in this block. Its closing brace takes the GIL back, also
        // when RunScenario throws, before Document makes Python objects.
        py::gil_scoped_release unlocked;
        result = ts::RunScenario(scenario, separator);
    }
    return Document(result);
}

py::list RunMany(const py::iterable& scenarios, const std::string& separator,
                 std::optional<int> jobs)
{
    // The options are checked before the iterable is touched, so a refused one consumes nothing
    // from a generator.
    ts::CheckSeparator(separator, kKeywords);
    // Both ends are allowed: 1 and 1024 pass, 0 and 1025 are refused. None skips the test and
    // leaves the number to the library.
    if (jobs && (*jobs < 1 || *jobs > kMaxJobs))
        throw ts::Error("jobs must be between 1 and " + std::to_string(kMaxJobs));
    std::vector<ts::Scenario> parsed;
    for (const py::handle steps : scenarios) {
        try {
            parsed.push_back(ReadSteps(steps));
        } catch (const ts::Error& e) {
            // Only scenarios already read are in parsed, so its size is the index of the one that
            // failed: after two good ones the message starts "scenarios[2]: ". Passing the kind on
            // lets TranslateErrors still choose between TypeError and ValueError. Python's own
            // errors from json.dumps go through without the prefix.
            throw ts::Error("scenarios[" + std::to_string(parsed.size()) + "]: " + e.what(),
                            e.kind());
        }
    }
    std::vector<ts::ScenarioResult> results;
    {
        py::gil_scoped_release unlocked;
        results = ts::RunScenarios(parsed, separator, jobs);
    }
    py::list documents;
    // The GIL is held again here, as Document needs.
    for (const ts::ScenarioResult& r : results) documents.append(Document(r));
    return documents;
}

}  // namespace

void BindCalculator(py::module_& m)
{
    py::class_<Calculator>(m, "Calculator",
                           "The window's fourteen fields and five buttons without a window: one "
                           "session from the initial texts.")
        .def(py::init<const std::string&>(), py::arg("decimal_separator") = ".",
             "Numbers are written with the given "
             "separator and read with it or '.'.")
        .def("set", &Calculator::set, py::arg("field"), py::arg("text"),
             "Types `text` into the field named `field` (TextGrandRayon, "
             "TextRayon, P1(1) to P1(3), TextAngle, PInter(1) to PInter(6), PInter(11), "
             "Text_Angle).")
        .def("press", &Calculator::press, py::arg("button"),
             "Presses a button by name (Command1, Command2, Resolution, "
             "Command3, Command4) or caption, and returns that press's events: "
             "{'press': NAME} first, then {'message': TEXT} and {'failure': TEXT} as they "
             "came.")
        .def("text", &Calculator::text, py::arg("field"), "A field's text.")
        .def_property_readonly("fields", &Calculator::fields,
                               "All fourteen fields, name to text, in the table's order.")
        .def_property_readonly("decimal_separator", &Calculator::decimalSeparator)
        .def("__repr__", [](const Calculator& c) {
            return "Calculator(decimal_separator='" + c.decimalSeparator() + "')";
        });

    // pybind11 copies a docstring while defining the function, so the temporary that Wrapped
    // returns need only last for this statement.
    m.def("run", &Run, py::arg("steps"), py::arg("decimal_separator") = ".",
          Wrapped("One scenario in the batch line's form, "
                  "[{'set': {FIELD: TEXT, ...}}, {'press': BUTTON}, ...], from the initial texts; "
                  "returns the headless driver's document, {'events': [...], 'fields': {...}}.")
              .c_str());

    m.def(
        "run_many", &RunMany, py::arg("scenarios"), py::arg("decimal_separator") = ".",
        py::arg("jobs") = py::none(),
        Wrapped(
            "Many scenarios "
            "through the batch engine on `jobs` threads (default: every core), their documents in "
            "the order given, as `torus-silhouette --headless --batch` writes them. A scenario "
            "that "
            "cannot be run raises before any runs.")
            .c_str());
}

}  // namespace bindings
