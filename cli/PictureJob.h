// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "cli/Options.h"
#include "conversion/ColorReduction.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace cli {

// A picture that could not be converted or an output that could not be written: name is the
// file to blame as the user typed it (or "standard input" / "standard output"), what() the reason.
class JobFailure : public std::runtime_error {
public:
    JobFailure(std::string name, const std::string& reason)
        : std::runtime_error(reason)
        , m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

// What a converted picture came to.
struct JobResult {
    // The output's size as the window reports it: characters without line ends.
    std::int64_t characters = 0;
    // Of a lossy compact table: its bytes with line ends, the tolerance chosen and its error.
    struct Lossy {
        std::int64_t bytes;
        double tolerance;
        quadrino::ReductionError error;
    };
    std::optional<Lossy> lossy;
};

// Converts one picture ("-" is standard input) as the options say and writes the markup to output
// ("-" is standard output, any other name a file replaced only when complete); without output it
// writes nothing and only counts. The picture's headers are read before the output is opened; its
// rows are then streamed where its format allows (uncompressed bitmaps, PNG that is not
// interlaced), and a file found damaged part of the way through fails the job after the rows before
// it went out, so a named output file is still left untouched (standard output has them). With
// --preview, the preview is written before the output file is put in place, and a preview that
// cannot be written leaves the output file untouched. Throws JobFailure.
JobResult runJob(const std::string& picture, const std::optional<std::string>& output,
                 const Options& options);

} // namespace cli
