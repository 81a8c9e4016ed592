// Saves a number of vouchers into a project, as a user of one copy of KYO
// would: the two-process numbering test runs two of these at once.
#include "VoucherFixture.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROJECT COUNT\n", argv[0]);
        return 2;
    }
    using namespace kyo;
    using Outcome = vouchers::VoucherEntry::SaveOutcome;
    test::VoucherFixture::Options options;
    options.folder = QString::fromLocal8Bit(argv[1]);
    options.writeProject = false;
    test::VoucherFixture f(options);
    if (!f.session->isOpen())
        return 3;
    const int count = std::atoi(argv[2]);
    f.entry->open(vouchers::Mode::New);
    f.entry->setPrintChoice(vouchers::PrintChoice::Never);
    for (int i = 0; i < count; ++i) {
        f.entry->setValue(store::VoucherField::VOUDAT, engine::Value(f.session->period.firstDay));
        f.entry->setValue(store::VoucherField::VOUAMT, engine::Value(1.0 + i));
        // accounts as the sample project's first voucher books them
        const auto first = test::readTable(f.project + QStringLiteral("KyoVou.dbf")).front();
        for (int field = store::VoucherField::VOUA0D; field <= store::VoucherField::VOUA4C; ++field)
            f.entry->setValue(field, first[static_cast<size_t>(field)]);
        f.entry->setValue(store::VoucherField::VOUCUR, first[store::VoucherField::VOUCUR]);
        Outcome outcome = f.entry->save();
        if (outcome == Outcome::ReentryShown) {
            f.entry->setReentryAmount(1.0 + i);
            outcome = f.entry->save();
        }
        if (outcome != Outcome::Saved) {
            std::fprintf(stderr, "save %d refused: %s\n", i, qPrintable(f.entry->statusMessage()));
            return 4;
        }
    }
    f.entry->close();
    return 0;
}
