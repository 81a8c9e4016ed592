// Runs one period step on a move project, telling its parent through stdout
// of every step and archived block, so the parent can kill it anywhere; or
// holds a table open until it is ended.
#include "MoveFixture.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
const char* g_dieAt = nullptr;

void tell(const char* step)
{
    if (g_dieAt && std::strcmp(step, g_dieAt) == 0)
        ::raise(SIGKILL);
    const char c = '.';
    [[maybe_unused]] const ssize_t n = ::write(1, &c, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s step|limited BYTES|die-at STEP|hold FOLDER\n", argv[0]);
        return 2;
    }
    using namespace kyo;
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    try {
        if (std::strcmp(argv[1], "hold") == 0) {
            auto held = engine::DbfFile::open(folder);
            std::puts("held");
            std::fflush(stdout);
            for (;;)
                ::pause(); // until the parent ends it
        }
        std::function<void()> beforeMove;
        if (std::strcmp(argv[1], "die-at") == 0)
            g_dieAt = argv[2];
        if (std::strcmp(argv[1], "limited") == 0) {
            // the file system fills up during the move: no file may grow beyond the limit
            const rlim_t bytes = static_cast<rlim_t>(std::atoll(argv[2]));
            beforeMove = [bytes] {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit { bytes, bytes };
                ::setrlimit(RLIMIT_FSIZE, &limit);
            };
        }
        periods::setPeriodStepProbe(tell, 7);
        test::MoveProject::step(folder, beforeMove);
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 5;
    }
    return 0;
}
