#include "core/EngineMessages.h"

#include "core/Translation.h"
#include "engine/EngineError.h"

#include <QFileInfo>

namespace kyo::platform
{

QString tablePurpose(const QString& file)
{
    struct Purpose {
        const char* stem;
        const char* purpose;
    };
    // the purposes the windows' own messages name ("Another user is editing accounts")
    static const Purpose purposes[] = {
        {"kyoacc", N_("accounts")},
        {"kyocur", N_("currencies")},
        {"kyovou", N_("vouchers")},
        {"kyovob", N_("archived vouchers")},
        {"kyovpr", N_("the print queue")},
        {"kyopyr", N_("payers/payees and descriptions")},
        {"kyopre", N_("predefined reports")},
        {"kyoimp", N_("the import history")},
    };
    const QString stem = QFileInfo(file).completeBaseName().toLower();
    for (const Purpose& p : purposes)
        if (stem == QLatin1String(p.stem))
            return kyo::tr(p.purpose);
    return QFileInfo(file).fileName();
}

QString engineReason(const QString& message)
{
    const QString whole = kyo::tr(message);
    if (whole != message)
        return whole;
    const qsizetype colon = message.indexOf(QStringLiteral(": "));
    if (colon > 0)
        return kyo::tr(message.left(colon + 2)) + message.mid(colon + 2);
    return message;
}

QString engineReason(const engine::EngineError& error)
{
    const QString reason = engineReason(error.message());
    return error.file().isEmpty() ? reason : reason + QStringLiteral(": ") + error.file();
}

UserMessage userMessage(const engine::EngineError& error)
{
    UserMessage m;
    const QString name = error.file().isEmpty() ? QString() : QFileInfo(error.file()).fileName();
    switch (error.kind()) {
    case engine::EngineError::Kind::Locked:
        m.text = kyo::tr(N_("Another user is editing")) + QLatin1Char(' ') + tablePurpose(error.file()) + QLatin1Char('\n')
            + kyo::tr(N_("Try later"));
        break;
    case engine::EngineError::Kind::Unreadable:
        m.text = name + kyo::tr(N_(" is not a table KYO can read.")) + QLatin1Char('\n')
            + kyo::tr(N_("Restore the project from a backup."));
        break;
    case engine::EngineError::Kind::Other:
        m.text = (name.isEmpty() ? kyo::tr(N_("The project's tables could not be used."))
                                 : kyo::tr(N_("The table ")) + name + kyo::tr(N_(" could not be used.")))
            + QLatin1Char('\n') + engineReason(error.message());
        break;
    }
    m.details = error.message();
    if (!error.file().isEmpty())
        m.details += QLatin1Char('\n') + error.file();
    if (!error.statement().isEmpty())
        m.details += QLatin1Char('\n') + error.statement();
    return m;
}

} // namespace kyo::platform
