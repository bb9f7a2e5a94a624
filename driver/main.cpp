#include <csignal>

#include "driver/folimar.h"

int main(int argc, char **argv) {
    // A reader that goes away (`folimar ... | head`) makes the next write fail
    // with EPIPE instead of killing the process, so the run ends through its
    // usual exit: a message, status 255, and no page file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    return ExecutaFolimar(argc, argv);
}
