// kyo-sample FOLDER [--vouchers N] [--seed S] [--user NAME --password P]
//                   [--start YYYY-MM-DD] [--closed-periods N]
// Writes a complete, realistic project into FOLDER.
#include "tools/sample/SampleProject.h"

#include "engine/EngineError.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <stdexcept>

namespace
{

void usage()
{
    std::fprintf(stderr,
        "usage: kyo-sample FOLDER [--vouchers N] [--seed S] [--user NAME --password P]\n"
        "                         [--start YYYY-MM-DD] [--closed-periods N]\n"
        "Writes a complete sample project into FOLDER. The same options give the same tables.\n"
        "Without --user the project asks for its first users when it is first opened.\n");
}

bool number(const char* text, long long low, long long high, long long& out)
{
    bool ok = false;
    out = QString::fromLocal8Bit(text).toLongLong(&ok);
    return ok && out >= low && out <= high;
}

} // namespace

int main(int argc, char** argv)
{
    QString folder;
    kyo::sample::SampleOptions options;
    bool userGiven = false;
    bool passwordGiven = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        long long value = 0;
        if (arg == QLatin1String("--vouchers") && hasValue && number(argv[i + 1], 0, 20'000'000, value)) {
            options.vouchers = static_cast<int>(value);
            ++i;
        } else if (arg == QLatin1String("--seed") && hasValue) {
            bool ok = false;
            options.seed = QString::fromLocal8Bit(argv[++i]).toULongLong(&ok);
            if (!ok) {
                usage();
                return 2;
            }
        } else if (arg == QLatin1String("--user") && hasValue) {
            options.userName = QString::fromLocal8Bit(argv[++i]);
            userGiven = true;
        } else if (arg == QLatin1String("--password") && hasValue) {
            options.password = QString::fromLocal8Bit(argv[++i]);
            passwordGiven = true;
        } else if (arg == QLatin1String("--start") && hasValue) {
            options.startDate = QDate::fromString(QString::fromLocal8Bit(argv[++i]), Qt::ISODate);
        } else if (arg == QLatin1String("--closed-periods") && hasValue && number(argv[i + 1], 0, 40, value)) {
            options.closedPeriods = static_cast<int>(value);
            ++i;
        } else if (!arg.startsWith(QLatin1String("--")) && folder.isEmpty()) {
            folder = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (folder.isEmpty() || userGiven != passwordGiven) {
        usage();
        return 2;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        const kyo::sample::SampleSummary s = kyo::sample::writeSampleProject(folder, options);
        std::printf("%s: %d accounts, %d archived and %d current vouchers (%d cancelled), "
                    "open period %s to %s, in %.2f s\n",
            folder.toLocal8Bit().constData(), s.accounts, s.archivedVouchers, s.currentVouchers, s.cancelledVouchers,
            qPrintable(s.currentPeriodFirstDay.toString(Qt::ISODate)),
            qPrintable(s.currentPeriodLastDay.toString(Qt::ISODate)), static_cast<double>(timer.elapsed()) / 1000.0);
    } catch (const kyo::engine::EngineError& e) {
        std::fprintf(stderr, "kyo-sample: %s\n", e.what());
        return 1;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "kyo-sample: %s\n", e.what());
        return 2;
    }
    return 0;
}
