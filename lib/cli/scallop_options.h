#pragma once

#include <optional>
#include <string>

#include "cli/option_reader.h"
#include "cli/pass_options.h"
#include "math/machining/scallop.h"

namespace calculator {

// What the scallop command and the web page ask: the passes, and either the stepover or the
// scallop height to keep within.
struct ScallopOptions {
    std::optional<double> stepover, height;
    PassOptions pass;

    // Registers --stepover, --height and the pass options.
    void addTo(OptionReader& reader);
    // The answer, with the passes it was found for in `passes`, the cutter up to its flute
    // length. std::invalid_argument (an InputError) for options that do not go together and for
    // passes that never meet, below the flute length or at all; a gouge is an answer.
    machining::ScallopAnswer answer(machining::Passes& passes) const;
};

// The answer as `scallop --format json` writes it, on one line without its line feed.
std::string ScallopJson(const machining::Scallop& s, const machining::Passes& passes,
                        double fluteLength);

}  // namespace calculator
