#pragma once

#include "support/FakeServices.h"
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

// The definition window of a test: remembers the definition (stored form)
// each time it opened and answers OK (true) or Cancel from a queue, OK when
// it is empty.
struct ScriptedDefinitionWindow : reports::DefinitionWindow {
    explicit ScriptedDefinitionWindow(const definition::ReportDefinition& definition) : definition_(definition) {}
    std::vector<QString> shown;
    std::vector<bool> answers;
    bool confirm(int& mode) override
    {
        shown.push_back(definition_.stored());
        mode = 1;
        if (answers.empty())
            return true;
        const bool ok = answers.front();
        answers.erase(answers.begin());
        return ok;
    }

private:
    const definition::ReportDefinition& definition_;
};

// The sample project opened (a user already logged in), with a report run
// over it whose definition window answers from a queue. The run has no
// builders and no currencies until a test makes it again with its own.
struct RunFixture : SampleProjectFixture {
    TestDefinition definition;
    RecordingOutput output;
    ScriptedDefinitionWindow definitionWindow { definition };
    std::vector<QString>& dialogShown = definitionWindow.shown; // the definition each time the window opened
    std::vector<bool>& dialogAnswers = definitionWindow.answers; // OK (true) or Cancel, in order; OK when empty
    FakeBalances balances;
    std::unique_ptr<reports::ReportRun> run;

    explicit RunFixture(int vouchers = 120) : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR), vouchers)
    {
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
        EXPECT_TRUE(session->OpenProject()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        makeRun();
    }

    // Makes the run again with these builders, delivering to out (the
    // recording output when none) and converting with currencies (none when
    // null).
    void makeRun(reports::ReportBuilders builders = {}, reports::ReportOutput* out = nullptr,
        currency::Currencies* currencies = nullptr)
    {
        run.reset();
        run = std::make_unique<reports::ReportRun>(reports::RunContext { app, *dm, *session, dialogs, definition },
            reports::RunServices { out ? *out : output, definitionWindow, balances, currencies }, std::move(builders));
    }
};

} // namespace kyo::test
