// Imports every voucher of a source into a target, telling its parent
// through stdout of every step of Proceed, so the parent can kill it
// anywhere.
#include "ImportFixture.h"

#include "engine/EngineError.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace
{
void tell(const char*)
{
    const char c = '.';
    [[maybe_unused]] const ssize_t n = ::write(1, &c, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET LAST\n", argv[0]);
        return 2;
    }
    using namespace kyo;
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    try {
        import::setImportProbe(tell);
        std::vector<import::ImportSettings> rows { test::settingsFor(source, 1, 99999) };
        // two rows of one source: the history gets two rows
        rows.push_back(rows.front());
        rows[0].sourceLast = QStringLiteral("00010");
        rows[1].sourceFirst = QStringLiteral("00011");
        if (auto failed = test::importInto(target, rows, std::atoi(argv[3]))) {
            std::fprintf(stderr, "%s\n", qPrintable(*failed));
            return 4;
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 5;
    }
    return 0;
}
