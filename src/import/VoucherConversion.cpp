#include "import/VoucherConversion.h"
#include "core/EngineMessages.h"

#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/FieldDef.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
#include "import/SourceCheck.h"
#include "store/ProjectState.h"
#include "store/TableLayouts.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace kyo::import
{

namespace
{

using engine::DbfFile;
using engine::EngineError;
namespace VF = store::VoucherField;

const QString kNone = QString::fromLatin1(store::kNoAccount);

// Thrown inside the walk with what stopped it.
struct Stop {
    ConversionError error;
};

// Holds the header lock of the source's voucher table while it is read, so
// a change another copy makes shows whole or not at all.
class ReadingLock {
public:
    explicit ReadingLock(DbfFile& file) : file_(file)
    {
        if (!file.isWritable())
            return;
        try {
            file.beginChange();
            locked_ = true;
        } catch (const EngineError&) {
            // a read-only medium: nobody changes it meanwhile
        }
    }
    ~ReadingLock()
    {
        if (locked_)
            file_.abandonChange(); // nothing was written: only the lock goes
    }
    ReadingLock(const ReadingLock&) = delete;
    ReadingLock& operator=(const ReadingLock&) = delete;

private:
    DbfFile& file_;
    bool locked_ = false;
};

struct SideMapper {
    const ImportSettings& settings;
    const AccountIndex& source;
    const AccountIndex& target;

    QString copy(int series, const QString& code, const QString& voucher, QString* targetType) const
    {
        const auto& src = source[static_cast<size_t>(series)];
        const auto& dst = target[static_cast<size_t>(series)];
        auto it = src.constFind(code);
        if (it == src.constEnd())
            throw Stop { { 3, voucher, code } };
        QString current = code;
        int steps = 0;
        while (it->level > settings.level(series)) {
            current = it->parent;
            it = src.constFind(current);
            if (it == src.constEnd() || ++steps > store::kMaxAccountLevel)
                throw Stop { { 5, voucher, current } };
        }
        while (!dst.contains(current)) {
            if (it->level == 0)
                throw Stop { { 4, voucher, current } };
            current = it->parent;
            it = src.constFind(current);
            if (it == src.constEnd() || ++steps > 2 * store::kMaxAccountLevel)
                throw Stop { { 5, voucher, current } };
        }
        if (targetType)
            *targetType = dst.value(current).type;
        return current;
    }
};

// Copies the fields of a source record into a target record by name, or
// raw when both tables have one layout.
struct FieldCopy {
    const DbfFile& from;
    const DbfFile& to;
    bool raw = false;
    std::vector<std::pair<int, int>> pairs;

    FieldCopy(const DbfFile& f, const DbfFile& t)
        : from(f), to(t)
    {
        raw = f.recordLength() == t.recordLength() && engine::sameLayout(f.fields(), t.fields());
        for (int i = 0; i < t.fieldCount(); ++i) {
            const int j = f.fieldIndex(t.fields()[static_cast<size_t>(i)].name);
            if (j >= 0)
                pairs.emplace_back(j, i);
        }
    }
    void operator()(const char* src, char* dst) const
    {
        if (raw) {
            std::copy(src, src + from.recordLength(), dst);
            return;
        }
        to.blankRecord(dst);
        for (const auto& [j, i] : pairs)
            to.setValue(dst, i, from.value(src, j));
    }
};

// The combination of accounts and currency a summary voucher stands for.
struct Group {
    std::array<QString, 5> accounts;
    QString currency;
    long long amount = 0; // in ten-thousandths
    QString who;
    QString description;
};

void summarize(DbfFile& scratch, Conversion& out, const QDate& workingDate)
{
    const int length = scratch.recordLength();
    QHash<QString, size_t> index;
    std::vector<Group> groups;
    auto add = [&](const char* rec, bool credit) {
        Group g;
        QString key;
        for (int s = 0; s < 5; ++s) {
            g.accounts[static_cast<size_t>(s)] = scratch.value(rec, credit ? VF::creditAccount(s) : VF::debitAccount(s)).toString();
            key += g.accounts[static_cast<size_t>(s)] + QChar(1);
        }
        g.currency = scratch.value(rec, VF::VOUCUR).toString();
        key += g.currency;
        const long long amount = std::llround(scratch.value(rec, VF::VOUAMT).toDouble() * 10000.0);
        const QString who = scratch.value(rec, VF::VOUWHO).toString();
        const QString des = scratch.value(rec, VF::VOUDES).toString();
        auto [it, fresh] = std::pair { index.constFind(key), false };
        if (it == index.constEnd()) {
            index.insert(key, groups.size());
            g.who = who;
            g.description = des;
            groups.push_back(std::move(g));
            it = index.constFind(key);
            fresh = true;
        }
        Group& target = groups[*it];
        target.amount += credit ? -amount : amount;
        if (!fresh) {
            target.who = std::max(target.who, who);
            target.description = std::max(target.description, des);
        }
    };
    for (std::uint32_t n = 0; n < out.count; ++n) {
        const char* rec = out.records.data() + static_cast<size_t>(n) * static_cast<size_t>(length);
        add(rec, false);
        add(rec, true);
    }
    // one voucher per combination, in the order of the combinations
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Group& x = groups[a];
        const Group& y = groups[b];
        if (x.accounts != y.accounts)
            return x.accounts < y.accounts;
        return x.currency < y.currency;
    });
    std::vector<char> records(order.size() * static_cast<size_t>(length));
    for (size_t i = 0; i < order.size(); ++i) {
        const Group& g = groups[order[i]];
        char* rec = records.data() + i * static_cast<size_t>(length);
        scratch.blankRecord(rec);
        const bool debit = g.amount > 0;
        for (int s = 0; s < 5; ++s) {
            scratch.setValue(rec, VF::debitAccount(s), debit ? g.accounts[static_cast<size_t>(s)] : kNone);
            scratch.setValue(rec, VF::creditAccount(s), debit ? kNone : g.accounts[static_cast<size_t>(s)]);
        }
        scratch.setValue(rec, VF::VOUCUR, g.currency);
        scratch.setValue(rec, VF::VOUAMT, static_cast<double>(std::llabs(g.amount)) / 10000.0);
        scratch.setValue(rec, VF::VOUWHO, g.who);
        scratch.setValue(rec, VF::VOUDES, g.description);
        scratch.setValue(rec, VF::VOUVAL, workingDate);
    }
    out.records = std::move(records);
    out.count = static_cast<std::uint32_t>(order.size());
}

} // namespace

AccountIndex readAccountIndex(const QString& path)
{
    namespace AF = store::AccountField;
    AccountIndex index;
    for (const engine::RecordView& r : engine::RecordScan::open(path, engine::OpenMode::SqlShared)) {
        const int series = r.text(AF::ACCSER).toInt();
        if (series < 0 || series > 4)
            continue;
        AccountEntry e;
        e.type = r.text(AF::ACCTYP);
        e.parent = r.text(AF::ACCSUB);
        e.level = static_cast<int>(r.integer(AF::ACCLEV));
        index[static_cast<size_t>(series)].insert(r.text(AF::ACCCOD), e);
    }
    return index;
}

QString ConversionError::message() const
{
    QString text = kyo::tr("ERROR") + kyo::tr("! ");
    if (code >= 2 && code <= 6)
        text += kyo::tr("Voucher No. ") + voucher + QStringLiteral("\n\r");
    switch (code) {
    case 1:
        return text + kyo::tr("No Vouchers!");
    case 2:
        return text + kyo::tr("Currency") + QLatin1Char(' ') + detail;
    case 3:
        return text + detail + QStringLiteral(" : ") + kyo::tr("Account not found in ") + kyo::tr("Source");
    case 4:
        return text + detail + QStringLiteral(" : ") + kyo::tr("Account not found in ") + kyo::tr("Target");
    case 5:
        return text + detail + QStringLiteral(" : ") + kyo::tr("Source KYOACC inconsistent");
    default:
        return text + QStringLiteral("6") + (detail.isEmpty() ? QString() : QStringLiteral("\n") + detail);
    }
}

Conversion convertSource(const ImportSettings& settings, const ConversionTarget& target)
{
    Conversion out;
    const QString scratchPath = engine::Folder(target.projectFolder).file("NixVo1.dbf");
    std::unique_ptr<DbfFile> scratch;
    std::unique_ptr<DbfFile> source;
    AccountIndex sourceAccounts;
    try {
        const engine::Folder folder(settings.source);
        sourceAccounts = readAccountIndex(folder.file("KyoAcc.dbf"));
        DbfFile::create(scratchPath, target.layout);
        scratch = DbfFile::open(scratchPath, engine::OpenMode::Exclusive);
        source = DbfFile::open(folder.file("KyoVou.dbf"));
    } catch (const EngineError& e) {
        out.error = ConversionError { 6, {}, platform::engineReason(e.message()) };
        return out;
    }

    const int length = scratch->recordLength();
    out.recordLength = length;
    const FieldCopy copy(*source, *scratch);
    const int sourceNumber = source->fieldIndex(u"VOUNUM");
    const int first = numberOf(settings.sourceFirst);
    const int last = numberOf(settings.sourceLast);
    const SideMapper mapper { settings, sourceAccounts, *target.accounts };
    const int specified = settings.specifiedSeries();

    std::vector<char> rec(static_cast<size_t>(length));
    try {
        const ReadingLock lock(*source);
        engine::RecordScan scan(*source);
        out.records.reserve(static_cast<size_t>(source->knownRecordCount()) * static_cast<size_t>(length));
        for (const engine::RecordView& src : scan) {
            const int number = numberOf(src.text(sourceNumber));
            if (number < first || number > last)
                continue;
            copy(src.data(), rec.data());
            const QString voucher = scratch->value(rec.data(), VF::VOUNUM).toString();
            const QString currency = scratch->value(rec.data(), VF::VOUCUR).toString();
            if (!target.currencies.contains(currency))
                throw Stop { { 2, voucher, currency } };
            std::array<QString, 2> mainType;
            for (int s = 0; s < 5; ++s) {
                for (int side = 0; side < 2; ++side) {
                    const int field = side == 0 ? VF::debitAccount(s) : VF::creditAccount(s);
                    QString code;
                    switch (settings.action(s)) {
                    case SeriesAction::Copy:
                        code = mapper.copy(s, scratch->value(rec.data(), field).toString(), voucher,
                            s == 0 ? &mainType[static_cast<size_t>(side)] : nullptr);
                        break;
                    case SeriesAction::Specify:
                        code = s == specified && mainType[static_cast<size_t>(side)] == QLatin1String("E") ? settings.account : kNone;
                        break;
                    case SeriesAction::Ignore:
                        code = kNone;
                        break;
                    }
                    scratch->setValue(rec.data(), field, code);
                }
            }
            out.records.insert(out.records.end(), rec.begin(), rec.end());
            ++out.count;
        }
    } catch (const Stop& stop) {
        out.error = stop.error;
        out.records.clear();
        out.count = 0;
        return out;
    } catch (const EngineError& e) {
        out.error = ConversionError { 6, {}, platform::engineReason(e.message()) };
        out.records.clear();
        out.count = 0;
        return out;
    }
    if (out.count == 0) {
        out.error = ConversionError { 1, {}, {} };
        return out;
    }
    try {
        if (settings.summarize)
            summarize(*scratch, out, target.workingDate);
        scratch->append(out.records.data(), out.count);
        scratch->sync();
    } catch (const EngineError& e) {
        out.error = ConversionError { 6, {}, platform::engineReason(e.message()) };
        out.records.clear();
        out.count = 0;
    }
    return out;
}

} // namespace kyo::import
