#include "store/ProjectHeader.h"

#include "core/IniFile.h"
#include "engine/FolderPath.h"

#include <cmath>

namespace kyo::store {

namespace {

const QDate kDayZero(1899, 12, 30);

QString key(const char* name) { return QString::fromLatin1(name); }

int readInt(const app::IniFile& ini, const char* name, int fallback)
{
    const auto text = ini.value(key(kHeaderSection), key(name));
    if (!text)
        return fallback;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(std::trunc(v)) : fallback;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

int dayNumber(const QDate& date)
{
    return date.isValid() ? static_cast<int>(kDayZero.daysTo(date)) : 0;
}

QDate dateOfDayNumber(int day)
{
    return kDayZero.addDays(day);
}

ProjectHeader ProjectHeader::defaults(const QDate& today)
{
    ProjectHeader h;
    h.budgetRateDate = dayNumber(today) + 1000;
    return h;
}

ProjectHeader readHeader(const QString& folder, const QDate& today, const engine::CodePage* codePage)
{
    ProjectHeader h = ProjectHeader::defaults(today);
    app::IniFile ini;
    if (!ini.load(engine::FolderPath::resolve(folder, key(kHeaderFile)), codePage))
        return h;
    const QString section = key(kHeaderSection);
    auto text = [&](const QString& name) { return ini.value(section, name, QString()); };
    h.title = text(QStringLiteral("h_Proj"));
    h.closed = readInt(ini, "h_Clos", 0) != 0;
    for (int i = 0; i < 5; ++i) {
        h.series[static_cast<size_t>(i)] = text(QStringLiteral("h_Cod%1").arg(i));
        h.users[static_cast<size_t>(i)] = text(QStringLiteral("h_Pas%1").arg(i + 1));
    }
    if (auto conf = ini.value(section, QStringLiteral("h_Conf")))
        h.preferences = QString(*conf + QStringLiteral("------")).left(6);
    h.currency = text(QStringLiteral("h_Cur"));
    h.workingDate = readInt(ini, "h_Date", 0);
    h.budgetRateDate = readInt(ini, "h_DBud", h.budgetRateDate);
    h.projectCode = text(QStringLiteral("h_Fosc"));
    h.monthsPerPeriod = readInt(ini, "h_Peri", 0);
    h.setupState = readInt(ini, "h_Niew", 0);
    return h;
}

bool writeHeader(const QString& folder, const ProjectHeader& h, const engine::CodePage* codePage,
                 QString* errorMessage)
{
    const QString path = engine::FolderPath::resolve(folder, key(kHeaderFile));
    app::IniFile ini;
    if (!ini.load(path, codePage)) {
        if (errorMessage)
            *errorMessage = path + QStringLiteral(": cannot be read");
        return false;
    }
    const QString section = key(kHeaderSection);
    auto set = [&](const QString& name, const QString& value) { ini.setValue(section, name, value); };
    set(QStringLiteral("h_Clos"), h.closed ? QStringLiteral("1") : QStringLiteral("0"));
    set(QStringLiteral("h_Proj"), h.title);
    for (int i = 0; i < 5; ++i)
        set(QStringLiteral("h_Cod%1").arg(i), quoted(h.series[static_cast<size_t>(i)]));
    for (int i = 0; i < 5; ++i)
        set(QStringLiteral("h_Pas%1").arg(i + 1), h.users[static_cast<size_t>(i)]);
    set(QStringLiteral("h_Conf"), h.preferences);
    set(QStringLiteral("h_Cur"), h.currency);
    set(QStringLiteral("h_Date"), QString::number(h.workingDate));
    set(QStringLiteral("h_DBud"), QString::number(h.budgetRateDate));
    set(QStringLiteral("h_Fosc"), h.projectCode);
    set(QStringLiteral("h_Peri"), QString::number(h.monthsPerPeriod));
    set(QStringLiteral("h_Niew"), QString::number(h.setupState));
    return ini.save(path, codePage, errorMessage);
}

} // namespace kyo::store
