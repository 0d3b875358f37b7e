#pragma once

namespace quillon::cli {

// Exit codes: 0 success, 1 the task failed (message on stderr), 2 bad arguments.
int RunCli(int argc, char** argv);

}  // namespace quillon::cli
