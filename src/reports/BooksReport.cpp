#include "reports/BooksReport.h"
#include "engine/TextCase.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "periods/BalanceCalculation.h"
#include "prefs/PreferenceRules.h"
#include "reportengine/DisplayMask.h"
#include "reports/ReportDialog.h"
#include "reportengine/Controls.h"
#include "reports/FamilyBuilder.h"
#include "reports/ReportRun.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace kyo::reports {

namespace {

using engine::Value;

// Columns of the flat layout the books write.
enum : int {
    cNumber = 0,
    cDate = 1,
    cCurrency = 2,
    cAmount = 3,
    cPayer = 4,
    cDescription = 5,
    cReference = 6,
    cContra = 7,
    cDebit = 10,
    cCredit = 12,
    cSecond = 14,
    cMarker = 16,
    cUser = 18,
    cLineNumber = 23,
    cOtherReference = 24,
};

constexpr double kExtraAfterCredit = 8;
constexpr double kColumnBand = 18;
constexpr double kDetailBand = 14;

void place(reportengine::Report& r, const char* name, double left, double width)
{
    reportengine::Control& c = r.control(QString::fromLatin1(name));
    c.left = left;
    c.width = width;
}

// One voucher of the period as the books read it.
struct Voucher {
    QString number, currency, payer, description, refDebit, refCredit;
    QDate date, valueDate;
    double amount = 0;
    std::int64_t units = 0; // the amount in fixed point, 4 decimals
    Value user;
    QString account[5][2]; // [series][0 debit, 1 credit], upper case
};

struct Account {
    int series = 0;
    QString code;     // as stored
    QString key;      // upper case
    QString sub;      // upper case
    QString description, currency;
    double period = 0; // ACCPER after the calculation
};

QString keyOf(int series, const QString& upperCode)
{
    return QString(QChar(u'0' + series)) + upperCode;
}

QString trimmedText(const engine::DbfFile& f, const char* rec, int field)
{
    return field < 0 ? QString() : f.value(rec, field).toString().trimmed();
}

// Reads every live record of a table in blocks.
template<typename F>
void readAll(engine::DbfFile& file, F&& each)
{
    for (const engine::RecordView& r : engine::RecordScan(file))
        each(r.data(), r.recordNumber());
}

class BooksBuilder : public FamilyBuilder {
public:
    explicit BooksBuilder(ReportRun& run) : FamilyBuilder(run), flat_(run.flat()) {}

protected:
    bool plan() override
    {
        series_ = def_.verticalSeries();
        second_ = def_.horizontalSeries();
        lineNumbers_ = ReportDefinition::isOn(def_.option);
        withSubs_ = def_.withSubAccounts();
        const int v = def_.bookVariant();
        variant_ = v == 1 ? BookVariant::Extended1 : v == 2 ? BookVariant::Extended2 : BookVariant::Standard;
        mode_ = def_.currencyMode;
        from_ = def_.period.from.read(ctx_.app.today);
        until_ = def_.period.until.read(ctx_.app.today);
        byValue_ = def_.period.kind == QLatin1Char('V');
        reverse_ = prefs::reverseDebitCredit(ctx_.session.header.preferences);
        loadCurrencies();
        return true;
    }

    // The accounts' scratch copy with the selection's tags, and the
    // condition of the accounts that get a book; a tag list that tags no
    // account ends the run silently.
    bool selectAccounts() override
    {
        condition_ = QStringLiteral("(AccSer = \"") + QString::number(series_) + QStringLiteral("\") AND (AccTyp IN ");
        QString types = QStringLiteral("(");
        for (QChar t : { QLatin1Char('I'), QLatin1Char('T'), QLatin1Char('E') })
            if (def_.includesType(t))
                types += QLatin1Char('\'') + t + QStringLiteral("',");
        if (types.size() == 1)
            types += QStringLiteral("'',"); // no type: no account
        types.back() = QLatin1Char(')');
        condition_ += types + QLatin1Char(')');

        store::copyToScratch(folder_ + QStringLiteral("KyoAcc.dbf"), folder_, QString::fromLatin1(store::Scratch::kNix2));
        engine::Table& acc = ctx_.dm.TblAcc;
        store::openScratchTable(acc, folder_, QString::fromLatin1(store::Scratch::kNix2));
        // blanks alone select every account
        QString selection = def_.verticalText().trimmed();
        if (selection.startsWith(QLatin1String("@T"))) {
            if (TagAccounts(ctx_.dm, selection) == 0)
                return false;
            selection = QStringLiteral("TagFld <> \" \"");
        }
        if (selection.size() > 1)
            condition_ += QStringLiteral(" AND (") + selection + QLatin1Char(')');
        // the calculation replaces the table: no cursor may hold it
        acc.close();
        return true;
    }

    bool gatherVouchers() override
    {
        store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoVou.dbf"), folder_,
            QString::fromLatin1(store::Scratch::kNix1));
        run_.FillPeriodVouchers({});
        return true;
    }

    // The opening balances, the accounts and the vouchers read once, then
    // one book per account and, after more than one, the summed net change.
    bool compute() override
    {
        if (!computeOpeningBalances())
            return false; // cancelled: nothing is shown
        readAccounts();
        readVouchers();
        const std::vector<int> books = selectedAccounts(condition_);
        store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoV1u.dbf"), folder_,
            QString::fromLatin1(store::Scratch::kNix3));
        lines_ = engine::DbfFile::open(
            store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix3)), engine::OpenMode::Exclusive);
        writer_.emplace(*lines_, run_.row());
        total_.assign(codes_.size(), 0);
        for (int a : books)
            writeBook(accounts_[std::size_t(a)]);
        if (books.size() > 1)
            writeChanges(total_, kyo::tr(N_("Total change in Balance")), decimals_, true);
        writer_->flush();
        writer_.reset();
        lines_.reset();
        vouchersFile_.reset();
        return true;
    }

    bool layOut() override
    {
        store::openScratchTable(flat_.table(), folder_, QString::fromLatin1(store::Scratch::kNix3));
        run_.SetFlatHeader(
            kyo::tr(N_("Books")) + QLatin1Char(' ') + ctx_.dm.state.seriesName[std::size_t(series_)].trimmed(), QString());
        scope_.emplace(flat_);
        shapeLayout();
        return true;
    }

    bool deliver() override
    {
        run_.ShowFlatReport();
        return true;
    }

private:
    // The flat layout is shared with the other flat reports: what the books
    // change goes back when the run ends, however it ends.
    struct LayoutScope {
        TFrmQ1V& flat;
        explicit LayoutScope(TFrmQ1V& f) : flat(f) {}
        ~LayoutScope()
        {
            reportengine::Report& r = flat.report();
            r.orientation = reportengine::Orientation::Landscape;
            r.control(QStringLiteral("LblCur")).left = 300;
            r.control(QStringLiteral("LblCur")).width = 400;
            r.control(QStringLiteral("LblPer")).left = 760;
            r.control(QStringLiteral("LblPer")).width = 472;
            place(r, "LblPrj", 0, 355);
            place(r, "LblFos", 360, 130);
            place(r, "LblDat", 500, 300);
            if (reportengine::Band* b = r.band(QStringLiteral("QRBCol")))
                b->beforePrint = nullptr;
            for (int n = 0; n < TFrmQ1V::kColumns; ++n) {
                for (reportengine::Control* c : { &flat.header(n), &flat.data(n) }) {
                    reportengine::setFontSize(*c, 8);
                    c->exportsNumber = false;
                }
                flat.header(n).caption.clear();
                flat.data(n).alignment = n == cAmount ? reportengine::HAlign::Right : reportengine::HAlign::Left;
                flat.data(n).dateFormat = QStringLiteral("dd.MM.yyyy");
            }
        }
    };

    void loadCurrencies()
    {
        curTable_.setFolder(folder_);
        curTable_.setFileName(QStringLiteral("KyoCur.dbf"));
        currencies_ = std::make_unique<currency::Currencies>(curTable_, selectedCurrency_);
        currencies_->LoadCurList();
        for (const currency::CurrencyEntry& e : currencies_->CurList)
            codes_.push_back(engine::upperText(e.code.trimmed()));
    }

    double rate(const QString& code, QDate date)
    {
        const double r = currencies_->CurRate(code, date);
        return r > 0 && std::isfinite(r) ? r : 1.0;
    }

    int currencyIndex(const QString& upperCode)
    {
        const auto at = std::find(codes_.begin(), codes_.end(), upperCode);
        if (at != codes_.end())
            return int(at - codes_.begin());
        codes_.push_back(upperCode);
        total_.push_back(0);
        return int(codes_.size()) - 1;
    }

    bool computeOpeningBalances()
    {
        periods::BalanceJob job;
        job.projectFolder = folder_;
        job.programFolder = ctx_.app.programFolder;
        job.accountsPath = store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix2));
        job.select(def_);
        job.seriesCount = ctx_.dm.state.seriesCount;
        job.currencyCount = currencies_->CurCount();
        job.rate = [this](QStringView code, QDate date) { return currencies_->CurRate(code, date); };
        job.budgetDate = store::dateOfDayNumber(ctx_.session.header.budgetRateDate);
        job.today = ctx_.app.today;
        if (!ctx_.app.dateFormats.shortFormat.isEmpty())
            job.dateFormat = ctx_.app.dateFormats.shortFormat;
        job.gatherVouchers = false; // the books read the period's vouchers themselves
        // a failure the program's runner has not shown ends the run
        return run_.calculateBalances(job).outcome == periods::Completed;
    }

    void readAccounts()
    {
        auto file = engine::DbfFile::open(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix2)));
        const int fSer = file->fieldIndex(u"ACCSER"), fCod = file->fieldIndex(u"ACCCOD"),
                  fSub = file->fieldIndex(u"ACCSUB"), fDes = file->fieldIndex(u"ACCDES"),
                  fCur = file->fieldIndex(u"ACCCUR"), fPer = file->fieldIndex(u"ACCPER");
        readAll(*file, [&](const char* rec, std::uint32_t n) {
            Account a;
            a.series = trimmedText(*file, rec, fSer).toInt();
            a.code = trimmedText(*file, rec, fCod);
            a.key = engine::upperText(a.code);
            a.sub = engine::upperText(trimmedText(*file, rec, fSub));
            a.description = trimmedText(*file, rec, fDes);
            a.currency = engine::upperText(trimmedText(*file, rec, fCur));
            a.period = fPer < 0 ? 0 : file->value(rec, fPer).toDouble();
            const int index = int(accounts_.size());
            byRecord_[n] = index;
            byCode_.emplace(keyOf(a.series, a.key), index);
            if (!a.sub.isEmpty())
                children_[a.sub].push_back(index);
            accounts_.push_back(std::move(a));
        });
    }

    // The period's vouchers stay in their scratch table: only each one's
    // record number and currency are held, and the book series' accounts
    // index them; a book reads its vouchers back as it writes them.
    void readVouchers()
    {
        vouchersFile_ = engine::DbfFile::open(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)));
        engine::DbfFile& file = *vouchersFile_;
        auto f = [&](const char* name) { return file.fieldIndex(QString::fromLatin1(name)); };
        fNum_ = f("VOUNUM"), fDat_ = f("VOUDAT"), fCur_ = f("VOUCUR"), fAmt_ = f("VOUAMT"), fWho_ = f("VOUWHO"),
        fDes_ = f("VOUDES"), fRfd_ = f("VOURFD"), fRfc_ = f("VOURFC"), fVal_ = f("VOUVAL"), fUsr_ = f("VOUUSR");
        for (int s = 0; s < 5; ++s)
            for (int side = 0; side < 2; ++side)
                fAcc_[s][side] = f(("VOUA" + std::to_string(s) + (side == 0 ? "D" : "C")).c_str());
        readAll(file, [&](const char* rec, std::uint32_t n) {
            const QString currency = engine::upperText(trimmedText(file, rec, fCur_));
            auto known = std::find(voucherCurrencies_.begin(), voucherCurrencies_.end(), currency);
            if (known == voucherCurrencies_.end())
                known = voucherCurrencies_.insert(voucherCurrencies_.end(), currency);
            const QString debit = engine::upperText(trimmedText(file, rec, fAcc_[series_][0]));
            const QString credit = engine::upperText(trimmedText(file, rec, fAcc_[series_][1]));
            const int index = int(voucherRecords_.size());
            voucherRecords_.push_back(n);
            voucherCurrency_.push_back(int(known - voucherCurrencies_.begin()));
            // one index of the book series' accounts over all vouchers: each
            // book looks its vouchers up instead of reading them all again
            if (!debit.isEmpty())
                debits_[debit].push_back(index);
            if (!credit.isEmpty() && credit != debit)
                credits_[credit].push_back(index);
        });
    }

    // Voucher index of the period as the books read it; next is the one the
    // book reads after it (-1 for none), so neighbours come in one read.
    void loadVoucher(int index, int next, Voucher& v)
    {
        engine::DbfFile& file = *vouchersFile_;
        const std::uint32_t n = voucherRecords_[std::size_t(index)];
        const std::size_t length = std::size_t(file.recordLength());
        if (n < blockFirst_ || n - blockFirst_ >= blockCount_) {
            constexpr std::uint32_t kNear = 32;
            const std::uint32_t upTo = next < 0 ? n : voucherRecords_[std::size_t(next)];
            const std::uint32_t want = upTo > n && upTo - n < kNear ? kNear : 1;
            block_.resize(want * length);
            blockFirst_ = n;
            blockCount_ = file.readRecords(n, want, block_.data());
            if (blockCount_ == 0)
                throw engine::EngineError(QStringLiteral(N_("a voucher of the period cannot be read back")), file.path());
        }
        const char* rec = block_.data() + std::size_t(n - blockFirst_) * length;
        v.number = trimmedText(file, rec, fNum_);
        v.date = file.value(rec, fDat_).toDate();
        v.valueDate = fVal_ < 0 ? v.date : file.value(rec, fVal_).toDate();
        v.currency = voucherCurrencies_[std::size_t(voucherCurrency_[std::size_t(index)])];
        v.amount = file.value(rec, fAmt_).toDouble();
        v.units = std::llround(v.amount * 10000.0);
        v.payer = trimmedText(file, rec, fWho_);
        v.description = trimmedText(file, rec, fDes_);
        v.refDebit = trimmedText(file, rec, fRfd_);
        v.refCredit = trimmedText(file, rec, fRfc_);
        v.user = fUsr_ >= 0 ? file.value(rec, fUsr_) : Value();
        for (int s = 0; s < 5; ++s)
            for (int side = 0; side < 2; ++side)
                v.account[s][side] = engine::upperText(trimmedText(file, rec, fAcc_[s][side]));
    }

    // The selected accounts in the statement's order.
    std::vector<int> selectedAccounts(const QString& condition)
    {
        std::vector<int> out;
        engine::Query& q = ctx_.dm.QryTmp;
        q.close();
        q.clearParams();
        q.setFolder(folder_);
        q.setSql(QStringLiteral("SELECT * FROM Nix2.dbf WHERE ") + condition);
        q.open();
        const int fSer = q.fieldIndex(u"ACCSER"), fCod = q.fieldIndex(u"ACCCOD");
        for (q.first(); !q.eof(); q.next()) {
            const std::int64_t record = q.sourceRecord();
            const auto byRecord = record >= 0 ? byRecord_.find(std::uint32_t(record)) : byRecord_.end();
            if (byRecord != byRecord_.end()) {
                out.push_back(byRecord->second);
                continue;
            }
            const auto byCode = byCode_.find(keyOf(q.value(fSer).toString().trimmed().toInt(),
                engine::upperText(q.value(fCod).toString().trimmed())));
            if (byCode != byCode_.end())
                out.push_back(byCode->second);
        }
        q.close();
        return out;
    }

    const Account* find(int series, const QString& upperCode) const
    {
        const auto at = byCode_.find(keyOf(series, upperCode));
        return at == byCode_.end() ? nullptr : &accounts_[std::size_t(at->second)];
    }

    // amounts go into the text columns in machine form: they print grouped
    // and go out to a spreadsheet as the numbers they are
    QString money(double value) const { return reportengine::amountText(value, decimals_); }

    // What a book sums while its lines are written.
    struct BookSums {
        QString currency; // the book's
        std::vector<QString> codes; // the accounts it books, upper case
        long double debit = 0, credit = 0;
        std::vector<std::int64_t> change; // net change per currency, fixed point
        bool foreign = false; // vouchers in another currency were booked
        int lines = 0;
    };

    void writeBook(const Account& book)
    {
        writeTitle(book);
        BookSums sums;
        sums.currency = book.currency;
        const currency::CurrencyEntry* entry = currencies_->find(sums.currency);
        decimals_ = entry && entry->decimals == QLatin1Char('2') ? 2 : 0;
        sums.change.assign(codes_.size(), 0);
        const long double opening = bookedAccounts(book, sums.codes);
        // the opening on its side
        const bool side = (opening > 0) != reverse_;
        (side ? sums.credit : sums.debit) = std::fabs(opening);
        const std::vector<int> found = vouchersOf(sums);
        if (!found.empty())
            writeOpening(sums.currency, side, opening);
        Voucher v;
        for (std::size_t k = 0; k < found.size(); ++k) {
            loadVoucher(found[k], k + 1 < found.size() ? found[k + 1] : -1, v);
            writeVoucher(v, sums);
        }
        writeClosing(sums, !found.empty());
        if (total_.size() < sums.change.size())
            total_.resize(sums.change.size(), 0);
        for (std::size_t c = 0; c < sums.change.size(); ++c)
            total_[c] += sums.change[c];
    }

    void writeTitle(const Account& book)
    {
        row(cMarker, QStringLiteral("{E"));
        writer_->write();
        row(cMarker, QStringLiteral("{B1"));
        row(cSecond, kyo::tr(N_("Transaction Book")));
        row(cDebit, kyo::tr(N_("Account ")) + book.code);
        row(cCredit, QLatin1Char(' ') + book.description);
        writer_->write();
    }

    // The codes a book books on: its account's and, on request, those of its
    // whole sub-account tree; returns the opening balance of them all in the
    // book's currency.
    long double bookedAccounts(const Account& book, std::vector<QString>& codes)
    {
        std::vector<const Account*> booked { &book };
        std::unordered_map<const Account*, bool> taken { { &book, true } };
        long double opening = book.period;
        if (withSubs_) {
            const double bookRate = rate(book.currency, from_);
            for (std::size_t i = 0; i < booked.size(); ++i) {
                const auto kids = children_.find(booked[i]->key);
                if (kids == children_.end())
                    continue;
                for (int k : kids->second) {
                    const Account* child = &accounts_[std::size_t(k)];
                    if (!taken.emplace(child, true).second)
                        continue; // a tree that leads back to itself is walked once
                    booked.push_back(child);
                    opening += (long double)child->period * rate(child->currency, from_) / bookRate;
                }
            }
        }
        for (const Account* a : booked)
            if (std::find(codes.begin(), codes.end(), a->key) == codes.end())
                codes.push_back(a->key);
        return opening;
    }

    // The vouchers booked on the book's codes, in table order; in mode S
    // only those in the book's currency.
    std::vector<int> vouchersOf(const BookSums& sums) const
    {
        std::vector<int> found;
        for (const QString& code : sums.codes) {
            for (const auto* index : { &debits_, &credits_ }) {
                const auto at = index->find(code);
                if (at != index->end())
                    found.insert(found.end(), at->second.begin(), at->second.end());
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        if (mode_ == QLatin1Char('S'))
            found.erase(std::remove_if(found.begin(), found.end(),
                            [&](int i) {
                                return voucherCurrencies_[std::size_t(voucherCurrency_[std::size_t(i)])] != sums.currency;
                            }),
                found.end());
        return found;
    }

    // Headings and the balance brought forward.
    void writeOpening(const QString& bookCurrency, bool side, long double opening)
    {
        row(cMarker, QStringLiteral("{H"));
        row(cDebit, kyo::tr(N_("Debit")) + QStringLiteral(" (") + bookCurrency + QLatin1Char(')'));
        row(cCredit, kyo::tr(N_("Credit")) + QStringLiteral(" (") + bookCurrency + QLatin1Char(')'));
        writer_->write();
        row(cMarker, QStringLiteral("{l"));
        writer_->write();
        row(cMarker, QStringLiteral("{S"));
        row(cDate, from_);
        row(cDescription, kyo::tr(N_("BALANCE BROUGHT FORWARD")));
        row(side ? cCredit : cDebit, money(double(std::fabs(opening))));
        writer_->write();
    }

    bool listed(const BookSums& sums, const QString& code) const
    {
        return std::find(sums.codes.begin(), sums.codes.end(), code) != sums.codes.end();
    }

    // A voucher's line (and with Extended 2 its second line), summed.
    void writeVoucher(const Voucher& v, BookSums& sums)
    {
        row(cNumber, v.number);
        row(cDate, byValue_ ? v.valueDate : v.date);
        row(cCurrency, v.currency);
        row(cAmount, v.amount);
        row(cPayer, v.payer);
        row(cDescription, v.description);
        ++sums.lines;
        row(cLineNumber, QStringLiteral("%1").arg(sums.lines % 1000, 3, 10, QLatin1Char('0')));
        row(cSecond, v.payer);
        const bool inDebit = listed(sums, v.account[series_][0]);
        const bool inCredit = listed(sums, v.account[series_][1]);
        const int contraSide = inDebit ? 1 : 0;
        const QString contra = v.account[series_][contraSide];
        row(cContra, contra);
        if (variant_ == BookVariant::Extended2) {
            const Account* a = find(series_, contra);
            row(cSecond, a ? a->description : QString());
        } else if (variant_ == BookVariant::Extended1) {
            for (int j = 0; j < 5; ++j)
                row(cContra + 2 * j, v.account[j][contraSide]);
        }
        sumVoucher(v, sums, inDebit != reverse_, inCredit != reverse_);
        row(cOtherReference, reverse_ ? v.refCredit : v.refDebit);
        row(cReference, reverse_ ? v.refDebit : v.refCredit);
        row(cUser, v.user);
        writer_->write();
        if (variant_ == BookVariant::Extended2)
            writeSecondLine(v, contraSide);
    }

    // The voucher's amount in the book's currency on its side, and its net
    // change in its own currency.
    void sumVoucher(const Voucher& v, BookSums& sums, bool debitSide, bool creditSide)
    {
        long double amount = v.amount;
        if (v.currency != sums.currency) {
            sums.foreign = true;
            amount = amount * rate(v.currency, v.valueDate) / rate(sums.currency, v.valueDate);
        }
        const int cur = currencyIndex(v.currency);
        if (sums.change.size() < codes_.size())
            sums.change.resize(codes_.size(), 0);
        if (debitSide) {
            row(cDebit, money(double(amount)));
            sums.debit += amount;
            sums.change[std::size_t(cur)] += v.units;
        }
        if (creditSide) {
            row(cCredit, money(double(amount)));
            sums.credit += amount;
            sums.change[std::size_t(cur)] -= v.units;
        }
    }

    // Extended 2: the payer/payee and the contra account in the second
    // series, in italics when that side was 000000 and the own side's
    // account stands in for it.
    void writeSecondLine(const Voucher& v, int contraSide)
    {
        row(cDescription, v.payer);
        QString code = v.account[second_][contraSide];
        if (code == QLatin1String("000000")) {
            code = v.account[second_][1 - contraSide];
            row(cMarker, QStringLiteral("{b"));
        }
        row(cContra, code);
        const Account* a = find(second_, code);
        row(cSecond, a ? a->description : QString());
        writer_->write();
    }

    // The balance carried forward, then the totals and the net change per
    // currency when the book had vouchers.
    void writeClosing(const BookSums& sums, bool hadVouchers)
    {
        if (!hadVouchers)
            row(cSecond, kyo::tr(N_("No Vouchers!")));
        row(cMarker, QStringLiteral("{S"));
        row(cDate, until_);
        row(cDescription, kyo::tr(N_("BALANCE CARRIED FORWARD")));
        row(sums.debit < sums.credit ? cDebit : cCredit, money(double(std::fabs(sums.debit - sums.credit))));
        writer_->write();
        if (!hadVouchers)
            return;
        row(cMarker, QStringLiteral("{l"));
        writer_->write();
        row(cMarker, QStringLiteral("{T"));
        row(cNumber, kyo::tr(N_("Total")));
        const QString larger = money(double(std::max(sums.debit, sums.credit)));
        row(cDebit, larger);
        row(cCredit, larger);
        writer_->write();
        row(cMarker, QStringLiteral("{L"));
        writer_->write();
        if (sums.foreign)
            writeChanges(sums.change, kyo::tr(N_("Change in Balance")), decimals_);
    }

    void writeChanges(const std::vector<std::int64_t>& change, const QString& label, int decimals, bool total = false)
    {
        bool first = true;
        for (std::size_t c = 0; c < change.size() && c < codes_.size(); ++c) {
            if (change[c] == 0)
                continue;
            if (first)
                row(cDescription, label);
            first = false;
            row(cMarker, total ? QStringLiteral("{T") : QStringLiteral("{S"));
            row(cCredit, reportengine::amountText(double(change[c]) / 10000.0, decimals));
            row(cOtherReference, codes_[c]);
            writer_->write();
        }
    }

    void row(int column, const Value& value) { run_.row()[std::size_t(column)] = value; }
    void row(int column, const QString& text) { run_.row()[std::size_t(column)] = Value(text); }

    // The variant's columns on a portrait page at 6 points, the column
    // header band left out (the headings are lines of each book).
    void shapeLayout()
    {
        reportengine::Report& r = flat_.report();
        bool hidden[5] = {};
        for (int j = 0; j < 5; ++j) {
            const int count = ctx_.dm.state.seriesCount[std::size_t(j)];
            // 0: only the system account; -1 an empty series, or one account with a budget
            hidden[j] = count == 0 || (count == -1 && !ctx_.dm.state.seriesBudgeted[std::size_t(j)]);
        }
        const BookColumns columns = bookColumns(variant_, lineNumbers_, hidden);
        flat_.placeColumns(columns.numbers, columns.widths, cCredit, kExtraAfterCredit);
        r.control(QStringLiteral("QLin01")).width = columns.totalWidth;
        // the debit and credit headings are lines of each book
        if (reportengine::Band* b = r.band(QStringLiteral("QRBCol")))
            b->beforePrint = [](reportengine::Band&, bool& print) { print = false; };
        r.orientation = reportengine::Orientation::Portrait;
        // the second header line on the narrower page: the currency, then
        // the period right-aligned to the page number's end
        reportengine::Control& currencyLabel = r.control(QStringLiteral("LblCur"));
        currencyLabel.left = 230;
        currencyLabel.width = 260;
        r.control(QStringLiteral("LblPer")).left = 490;
        // the first line: project, code and print date before the page number
        place(r, "LblPrj", 0, 295);
        place(r, "LblFos", 300, 105);
        place(r, "LblDat", 415, 265);
        // the band heights of the layout's design, whatever an earlier run left
        r.band(QStringLiteral("QRBCol"))->height = kColumnBand;
        r.band(QStringLiteral("QRBDet"))->height = kDetailBand;
        r.control(QStringLiteral("QLin01")).height = kDetailBand;
        const QString dateFormat = fullYearDateFormat();
        for (int n = 0; n < TFrmQ1V::kColumns; ++n) {
            reportengine::setFontSize(flat_.header(n), 6);
            reportengine::setFontSize(flat_.data(n), 6);
            flat_.data(n).dateFormat = dateFormat;
        }
        flat_.data(cDebit).alignment = reportengine::HAlign::Right;
        flat_.data(cCredit).alignment = reportengine::HAlign::Right;
        flat_.data(cDebit).exportsNumber = true;
        flat_.data(cCredit).exportsNumber = true;
        setCaptions();
    }

    void setCaptions()
    {
        // the captions name the spreadsheet's columns (the header band does not print)
        const std::pair<int, const char*> captions[] = {
            { cLineNumber, N_("Line") },
            { cDate, N_("Date") },
            { cNumber, N_("Number") },
            { cDescription, N_("Description") },
            { cContra, N_("Contra account") },
            { cDebit, N_("Debit") },
            { cCredit, N_("Credit") },
            { cSecond, N_("Payer/payee") },
            { cOtherReference, N_("Reference") },
            { cReference, N_("Reference 2") },
            { cUser, N_("User") },
        };
        for (const auto& [column, caption] : captions)
            flat_.header(column).caption = kyo::tr(caption);
        for (int j = 1; j < 5; ++j)
            flat_.header(cContra + 2 * j).caption = kyo::tr(N_("Contra account")) + QLatin1Char(' ') + QString::number(j);
    }

    TFrmQ1V& flat_;
    QString condition_; // the accounts that get a book
    std::optional<LayoutScope> scope_;

    int series_ = 0, second_ = 0;
    bool lineNumbers_ = false, withSubs_ = false, reverse_ = false, byValue_ = false;
    BookVariant variant_ = BookVariant::Standard;
    QChar mode_;
    QDate from_, until_;

    engine::Table curTable_ { QStringLiteral("TblCurBooks") };
    QString selectedCurrency_;
    std::unique_ptr<currency::Currencies> currencies_;
    std::vector<QString> codes_; // currencies of the net change, CurList first
    std::vector<std::int64_t> total_;
    int decimals_ = 0;

    std::vector<Account> accounts_;
    std::map<std::uint32_t, int> byRecord_;
    std::unordered_map<QString, int> byCode_;
    std::unordered_map<QString, std::vector<int>> children_;
    std::unique_ptr<engine::DbfFile> vouchersFile_;
    int fNum_ = -1, fDat_ = -1, fCur_ = -1, fAmt_ = -1, fWho_ = -1, fDes_ = -1, fRfd_ = -1, fRfc_ = -1, fVal_ = -1,
        fUsr_ = -1;
    int fAcc_[5][2] {};
    std::vector<std::uint32_t> voucherRecords_; // by voucher index: its record in the scratch table
    std::vector<int> voucherCurrency_; // by voucher index: into voucherCurrencies_
    std::vector<QString> voucherCurrencies_; // upper case
    std::vector<char> block_; // records read back
    std::uint32_t blockFirst_ = 0, blockCount_ = 0;
    std::unordered_map<QString, std::vector<int>> debits_, credits_;

    std::unique_ptr<engine::DbfFile> lines_;
    std::optional<RowWriter> writer_;
};

} // namespace

BookColumns bookColumns(BookVariant variant, bool lineNumbers, const bool (&hiddenSeries)[5])
{
    BookColumns c;
    switch (variant) {
    case BookVariant::Standard:
        c.numbers = QStringLiteral("01001405071012240618");
        c.widths = QStringLiteral("056035140175042112112068068007");
        break;
    case BookVariant::Extended1:
        c.numbers = QStringLiteral("01000507091113151012240618");
        c.widths = QStringLiteral("056035147042042042042042112112068068007");
        for (int j = 0; j < 5; ++j)
            if (hiddenSeries[j])
                c.widths.replace(3 * (3 + j), 3, QStringLiteral("000"));
        break;
    case BookVariant::Extended2:
        c.numbers = QStringLiteral("01000507141012240618");
        c.widths = QStringLiteral("056035175042140112112068068007");
        break;
    }
    if (lineNumbers) {
        c.numbers.prepend(QStringLiteral("23"));
        c.widths.prepend(QStringLiteral("021"));
    }
    c.totalWidth = int(kExtraAfterCredit);
    for (int k = 0; k + 2 < c.widths.size(); k += 3)
        c.totalWidth += c.widths.mid(k, 3).toInt();
    return c;
}

void buildBooksReport(ReportRun& run)
{
    BooksBuilder(run).build();
}

} // namespace kyo::reports
