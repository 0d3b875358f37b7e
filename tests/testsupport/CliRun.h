/*
 * Puts the program name in front as argv[0] and hands RunCli pointers into the by-value args
 * vector, which outlives the call; the result holds the return code and both streams, read back
 * through gtest's internal capture.
 */
#pragma once
// Runs quillon-cli in-process with its stdout and stderr captured.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliApp.h"

namespace quillon::test {

struct CliResult {
    int rc;
    std::string out, err;
};

inline CliResult RunCliCaptured(std::vector<std::string> args) {
    args.insert(args.begin(), "quillon-cli");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = cli::RunCli(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    return {rc, out, testing::internal::GetCapturedStderr()};
}

}  // namespace quillon::test
