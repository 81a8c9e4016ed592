#include "VoucherData.h"

#include "engine/CodePage.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FieldCodec.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kyo::bench {

using engine::FieldDef;
using engine::FieldList;

FieldList voucherLayout()
{
    FieldList fields = {
        FieldDef::character(QStringLiteral("VOUNUM"), 5),  FieldDef::date(QStringLiteral("VOUDAT")),
        FieldDef::character(QStringLiteral("VOUCUR"), 3),  FieldDef::numeric(QStringLiteral("VOUAMT"), 18, 4),
        FieldDef::character(QStringLiteral("VOUWHO"), 20), FieldDef::character(QStringLiteral("VOUDES"), 25),
        FieldDef::character(QStringLiteral("VOURFD"), 10), FieldDef::character(QStringLiteral("VOURFC"), 10),
    };
    for (int series = 0; series < 5; ++series)
        for (const char side : {'D', 'C'})
            fields.push_back(FieldDef::character(QStringLiteral("VOUA%1%2").arg(series).arg(QLatin1Char(side)), 6));
    fields.push_back(FieldDef::date(QStringLiteral("VOUVAL")));
    fields.push_back(FieldDef::numeric(QStringLiteral("VOUUSR"), 6, 0));
    return fields;
}

namespace {

constexpr int kFieldCount = 20;
constexpr int kYears = 10;

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    int below(int n) { return static_cast<int>(unit() * n); }

private:
    std::uint64_t state_;
};

// One text in both stored forms: the table's code-page bytes, the native UTF-8.
struct Text {
    QByteArray stored;
    std::string native;
};

Text text(const QString& s)
{
    Text t;
    engine::CodePage::windows1252().encode(s, t.stored);
    t.native = s.toStdString();
    return t;
}

std::vector<Text> texts(std::initializer_list<const char*> items)
{
    std::vector<Text> out;
    for (const char* item : items)
        out.push_back(text(QString::fromUtf8(item)));
    return out;
}

struct Day {
    char stored[8];
    std::string iso;
};

// A few hundred account codes of series 0 and a smaller chart for each other
// series, where "000000" (no account) is the most common entry.
struct Charts {
    std::vector<Text> main;
    std::array<std::vector<Text>, 5> series;
    Charts()
    {
        char code[16];
        for (int k = 0; k < 300; ++k) {
            std::snprintf(code, sizeof code, "%d%02d%03d", 1 + k % 6, k / 6 % 50, k * 7 % 1000);
            main.push_back(text(QString::fromLatin1(code)));
        }
        for (int s = 1; s < 5; ++s)
            for (int k = 0; k < 60; ++k) {
                std::snprintf(code, sizeof code, "%d%05d", s, k * 13 + 100);
                series[static_cast<size_t>(s)].push_back(text(QString::fromLatin1(code)));
            }
    }
};

class Writer {
public:
    Writer(const QString& dbfPath, const QString& sqlitePath) : file_(openTable(dbfPath))
    {
        for (const FieldDef& f : file_->fields())
            fields_.push_back(f);
        openNative(sqlitePath);
        const QDate first(2015, 1, 1);
        const int span = static_cast<int>(first.daysTo(first.addYears(kYears)));
        for (int i = 0; i < span + 40; ++i) {
            const QDate d = first.addDays(i);
            Day day;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
            std::memcpy(day.stored, buf, 8);
            day.iso = d.toString(Qt::ISODate).toStdString();
            days_.push_back(day);
        }
        span_ = span;
    }

    ~Writer()
    {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    void write(std::uint32_t count)
    {
        constexpr std::uint32_t kBatch = 32768;
        const auto length = static_cast<size_t>(file_->recordLength());
        std::vector<char> batch(kBatch * length);
        exec("BEGIN");
        for (std::uint32_t done = 0; done < count;) {
            const std::uint32_t n = std::min(kBatch, count - done);
            for (std::uint32_t i = 0; i < n; ++i)
                voucher(done + i, count, batch.data() + i * length);
            file_->append(batch.data(), n);
            done += n;
        }
        exec("COMMIT");
    }

private:
    static std::unique_ptr<engine::DbfFile> openTable(const QString& path)
    {
        engine::DbfFile::create(path, voucherLayout(), 1252);
        return engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    }

    void openNative(const QString& path)
    {
        QFile::remove(path);
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            throw engine::EngineError(QStringLiteral("cannot create the native database"), path);
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE t (VOUNUM TEXT, VOUDAT TEXT, VOUCUR TEXT, VOUAMT REAL, VOUWHO TEXT, VOUDES TEXT,"
             " VOURFD TEXT, VOURFC TEXT, VOUA0D TEXT, VOUA0C TEXT, VOUA1D TEXT, VOUA1C TEXT, VOUA2D TEXT,"
             " VOUA2C TEXT, VOUA3D TEXT, VOUA3C TEXT, VOUA4D TEXT, VOUA4C TEXT, VOUVAL TEXT, VOUUSR INTEGER)");
        std::string sql = "INSERT INTO t VALUES (?";
        for (int i = 1; i < kFieldCount; ++i)
            sql += ",?";
        sql += ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
            throw engine::EngineError(QString::fromUtf8(sqlite3_errmsg(db_)));
    }

    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            throw engine::EngineError(message, {}, QString::fromUtf8(sql));
        }
    }

    void put(char* record, int field, const QByteArray& bytes) const
    {
        const FieldDef& f = fields_[static_cast<size_t>(field)];
        std::memcpy(record + f.offset, bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), f.length)));
    }
    void put(char* record, int field, const char* bytes, int length) const
    {
        std::memcpy(record + fields_[static_cast<size_t>(field)].offset, bytes, static_cast<size_t>(length));
    }
    void bind(int field, const std::string& s)
    {
        if (s.empty())
            sqlite3_bind_null(insert_, field + 1);
        else
            sqlite3_bind_text(insert_, field + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void both(char* record, int field, const Text& t)
    {
        put(record, field, t.stored);
        bind(field, t.native);
    }

    // Voucher i of count: its record bytes into record, its row into the native table.
    void voucher(std::uint32_t i, std::uint32_t count, char* record)
    {
        Random r(0x4B594F00ull + i);
        std::memset(record, ' ', static_cast<size_t>(file_->recordLength()));

        char number[16];
        std::snprintf(number, sizeof number, "%05u", i % 99999u + 1u);
        both(record, 0, text(QString::fromLatin1(number)));

        // Entered about in date order, a few days back now and then.
        const int ideal = static_cast<int>(static_cast<double>(i) * span_ / count);
        const int day = std::clamp(ideal - (r.below(10) == 0 ? r.below(25) : 0), 0, span_ - 1);
        put(record, 1, days_[static_cast<size_t>(day)].stored, 8);
        bind(1, days_[static_cast<size_t>(day)].iso);

        const int c = r.below(100);
        both(record, 2, currencies_[c < 60 ? 0 : c < 85 ? 1 : 2]);

        double amount = std::floor(std::exp(r.unit() * std::log(5e6))) / 100.0;
        if (r.below(25) == 0)
            amount = -amount;
        char digits[24];
        if (!engine::FieldCodec::formatNumber(amount, 18, 4, digits))
            throw engine::EngineError(QStringLiteral("an amount does not fit"));
        put(record, 3, digits, 18);
        sqlite3_bind_double(insert_, 4, amount);

        both(record, 4, r.below(5) == 0 ? blank_ : payees_[static_cast<size_t>(r.below(int(payees_.size())))]);
        both(record, 5, descriptions_[static_cast<size_t>(r.below(int(descriptions_.size())))]);
        for (int field : {6, 7}) {
            char ref[16];
            std::snprintf(ref, sizeof ref, "R%07d", r.below(10000000));
            both(record, field, r.below(2) == 0 ? text(QString::fromLatin1(ref)) : blank_);
        }
        // Series 0 accounts, used unevenly as a real chart is.
        for (int field : {8, 9}) {
            const double u = r.unit();
            both(record, field, charts_.main[static_cast<size_t>(u * u * double(charts_.main.size()))]);
        }
        for (int s = 1; s < 5; ++s)
            for (int side = 0; side < 2; ++side) {
                const auto& chart = charts_.series[static_cast<size_t>(s)];
                both(record, 8 + 2 * s + side,
                     r.below(10) < 4 ? none_ : chart[static_cast<size_t>(r.below(int(chart.size())))]);
            }
        if (r.below(100) < 85) {
            const Day& value = days_[static_cast<size_t>(day + r.below(31))];
            put(record, 18, value.stored, 8);
            bind(18, value.iso);
        } else {
            bind(18, std::string());
        }
        const int user = 1 + r.below(5);
        char usr[16];
        std::snprintf(usr, sizeof usr, "%6d", user);
        put(record, 19, usr, 6);
        sqlite3_bind_int(insert_, 20, user);

        if (sqlite3_step(insert_) != SQLITE_DONE)
            throw engine::EngineError(QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_reset(insert_);
    }

    std::unique_ptr<engine::DbfFile> file_;
    FieldList fields_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::vector<Day> days_;
    int span_ = 0;
    const Charts charts_;
    const Text blank_ = text(QString());
    const Text none_ = text(QStringLiteral("000000"));
    const std::vector<Text> currencies_ = texts({"EUR", "USD", "CHF"});
    const std::vector<Text> payees_ = texts({
        "Müller GmbH", "Schmid & Co", "Office Supplies AG", "City Power", "Telecom Services", "Rossi SA",
        "Bäckerei Huber", "Garage Meier", "Insurance Union", "Tax Office", "Landlord Keller", "Post Office",
        "Hotel Bellevue", "Café Central", "Airline Europa", "Rail Services", "Printing House", "IT Consulting",
        "Law Firm Brunner", "Auditor Weber", "Bank Fees", "Staff Payroll", "Cleaning Service", "Water Works",
        "Software Licence", "Hardware Store", "Bookshop Lang", "Translator Dubois", "Courier Express",
        "Catering Zürich", "Event Hall", "Architect Frei", "Pharmacy Vogel", "Restaurant Sonne", "Taxi Blau",
        "Parking Centre", "Advertising Co", "Web Hosting", "Donor Foundation", "Member Fees"});
    const std::vector<Text> descriptions_ = texts({
        "Rent", "Electricity", "Phone and internet", "Office material", "Travel costs", "Hotel",
        "Meals", "Salary", "Social charges", "Insurance premium", "Bank charges", "Interest",
        "Consulting fees", "Printing", "Postage", "Software", "Hardware", "Cleaning", "Repairs",
        "Advertising", "Membership fee", "Donation received", "Grant instalment", "Sales invoice",
        "Customer payment", "Supplier payment", "Cash withdrawal", "Transfer between accounts",
        "Exchange difference", "Year-end adjustment"});
};

} // namespace

void writeVouchers(const QString& dbfPath, const QString& sqlitePath, std::uint32_t count)
{
    Writer writer(dbfPath, sqlitePath);
    writer.write(count);
}

} // namespace kyo::bench
