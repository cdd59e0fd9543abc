// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/Batch.h"

#include "cli/PictureJob.h"
#include "cli/Progress.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

// Both the error lines and the verbose lines on standard error start with this name.
constexpr const char* programName = "quadrino-convert";

// Two decimals, as errors and tolerances are read: "0.84", with a point whatever the locale.
std::string decimalText(double value) {
    std::array<char, 32> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    // to_chars writes no terminating null, so result.ptr marks where the text ends. A value of 3.1
    // comes out as "3.10", with the second decimal kept.
    return std::string(text.data(), result.ptr);
}

// One picture's work and its outcome. An empty output means that no markup is written (the case of
// --size), and a result still empty after the run means that the picture failed.
struct Job {
    std::string picture;
    std::optional<std::string> output;
    std::optional<JobResult> result; // set once converted
};

// The jobs keep the order of the command line, so the sizes printed at the end do too, whichever
// worker finishes first.
std::vector<Job> jobsFor(const Options& options) {
    std::vector<Job> jobs;
    for (const std::string& picture : options.pictures) {
        Job job{picture, std::nullopt, std::nullopt};
        if (!options.sizeOnly) {
            // Without an output folder the one shared destination goes to one job only, as
            // parseOptions refuses several pictures there.
            job.output = options.outputDir.empty() ? options.output
                                                   : outputPathFor(picture, options.outputDir);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Failures are caught here because an exception that leaves a worker thread's function ends the
// whole program, and the other pictures with it.
void runOne(Job& job, const Options& options, Reporter& reporter) {
    try {
        job.result = runJob(job.picture, job.output, options);
        if (options.verbosity == Verbosity::Verbose) {
            std::string text = std::string(programName) + ": " + job.picture + ": " +
                               std::to_string(job.result->characters) + " characters";
            if (const auto& lossy = job.result->lossy) {
                text += " (" + std::to_string(lossy->bytes) + " bytes, tolerance " +
                        decimalText(lossy->tolerance) + ", mean CIEDE2000 " +
                        decimalText(lossy->error.mean) + ", 99th percentile " +
                        decimalText(lossy->error.percentile99) + ")";
            }
            if (job.output) {
                text += " written to " +
                        (*job.output == standardStream ? "standard output" : *job.output);
            }
            reporter.line(text);
        }
    } catch (const JobFailure& failure) {
        reporter.line(std::string(programName) + ": " + failure.name() + ": " + failure.what());
    } catch (const std::exception& error) {
        reporter.line(std::string(programName) + ": " + job.picture + ": " + error.what());
    }
    // A failed picture advances the count as well, so the progress reaches the number of jobs
    // either way.
    reporter.advance();
}

} // namespace

int runConversions(const Options& options) {
    std::vector<Job> jobs = jobsFor(options);
    if (!options.outputDir.empty()) {
        // A missing folder is made, as "mkdir -p" would; if that fails, each picture reports why
        // its file cannot be written.
        std::error_code ignored;
        std::filesystem::create_directories(options.outputDir, ignored);
    }

    const bool showProgress = !options.outputDir.empty() && jobs.size() > 1 &&
                              options.verbosity != Verbosity::Quiet && ::isatty(STDERR_FILENO);
    Reporter reporter(jobs.size(), showProgress);

    // hardware_concurrency may return 0 when the number is unknown, which the lower bound raises
    // to 1. With 8 cores and 3 pictures 3 workers start. The list must not be empty, since clamp
    // needs an upper bound of at least 1; parseOptions sees to that.
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, jobs.size());
    if (workers == 1) {
        for (Job& job : jobs) {
            runOne(job, options, reporter);
        }
    } else {
        // Each index is handed out once, so no two workers touch the same Job and the vector needs
        // no lock. With 3 jobs and 2 workers the counter ends at 5, one vain fetch for each
        // worker.
        std::atomic<std::size_t> next = 0;
        // Declared after the counter, so it is destroyed first: the jthread destructors join at
        // the end of this block, before the counter goes and before the results are read below.
        std::vector<std::jthread> pool;
        for (std::size_t i = 0; i < workers; ++i) {
            pool.emplace_back([&] {
                for (std::size_t index = next++; index < jobs.size(); index = next++) {
                    runOne(jobs[index], options, reporter);
                }
            });
        }
    }
    reporter.finish();

    bool allConverted = true;
    for (const Job& job : jobs) {
        allConverted = allConverted && job.result.has_value();
        // A failed picture has no number to print; its line on standard error stands for it, and
        // the exit status becomes 1.
        if (options.sizeOnly && job.result) {
            // One picture gives the bare number, for scripts; several are labelled, like wc. A
            // lossy table adds its bytes and error as name=value fields after the number.
            std::string text = std::to_string(job.result->characters);
            if (const auto& lossy = job.result->lossy) {
                text += " bytes=" + std::to_string(lossy->bytes) +
                        " mean=" + decimalText(lossy->error.mean) +
                        " p99=" + decimalText(lossy->error.percentile99);
            }
            text += jobs.size() == 1 ? "\n" : " " + job.picture + "\n";
            std::fputs(text.c_str(), stdout);
        }
    }
    return allConverted ? 0 : 1;
}

} // namespace cli
