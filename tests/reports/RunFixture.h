#pragma once

#include "support/SampleProjectFixture.h"
#include "reportengine/PreparedReport.h"
#include "reports/ReportRun.h"

#ifndef KYO_GUI_TEST
// gtest shows texts as text
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
#endif
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << l.join(QLatin1Char('|')).toStdString();
}

namespace kyo::test {

// Remembers what reached the output instead of showing it.
struct RecordingOutput : reports::ReportOutput {
    struct Delivery {
        QString caption;
        int mode = 0;
        int pages = 0;
    };
    std::vector<Delivery> deliveries;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString& caption, int mode) override
    {
        deliveries.push_back({ caption, mode, prepared.pageCount() });
        return true;
    }
};

// The run's definition, which a test gives in its stored form.
struct TestDefinition : definition::ReportDefinition {
    TestDefinition& operator=(const QString& text)
    {
        definition::ReportDefinition::operator=(fromStored(text));
        return *this;
    }
    TestDefinition& operator=(const definition::ReportDefinition& d)
    {
        definition::ReportDefinition::operator=(d);
        return *this;
    }
};

// The sample project opened (a user already logged in), with a report run
// over it whose definition window answers from a queue.
struct RunFixture : SampleProjectFixture {
    TestDefinition definition;
    RecordingOutput output;
    std::unique_ptr<reports::ReportRun> run;
    std::vector<QString> dialogShown; // the definition each time the window opened
    std::vector<bool> dialogAnswers;  // OK (true) or Cancel, in order; OK when empty

    explicit RunFixture(int vouchers = 120) : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR), vouchers)
    {
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
        EXPECT_TRUE(session->OpenProject()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        run = std::make_unique<reports::ReportRun>(
            reports::RunContext { app, *dm, *session, dialogs, definition });
        run->output = &output;
        run->definitionDialog = [this](int& mode) {
            dialogShown.push_back(definition.stored());
            mode = 1;
            if (dialogAnswers.empty())
                return true;
            const bool ok = dialogAnswers.front();
            dialogAnswers.erase(dialogAnswers.begin());
            return ok;
        };
    }
};

} // namespace kyo::test
