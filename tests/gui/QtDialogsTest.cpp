#include "GuiTestSupport.h"

#include "platform/HelpContext.h"
#include "platform/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kyo;
using namespace kyo::platform;

namespace
{

QStringList buttonCaptions(QMessageBox* box)
{
    QStringList captions;
    for (QAbstractButton* button : box->buttons())
        captions << button->text();
    return captions;
}

struct ButtonCase {
    const char* name;
    Buttons buttons;
    QStringList captions;
    std::vector<Answer> answers; // one per button, in caption order
    Answer onEscape;
};

void PrintTo(const ButtonCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageBoxButtons : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(MessageBoxButtons, FixedSetsAnswerByButtonAndEscape)
{
    const ButtonCase& c = GetParam();
    QtDialogs dialogs;
    for (std::size_t pressed = 0; pressed <= c.answers.size(); ++pressed) {
        QStringList shown;
        test::whenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = buttonCaptions(box);
            if (pressed == c.answers.size()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == c.captions.at(static_cast<qsizetype>(pressed)))
                    button->click();
        });
        const Answer answer = dialogs.ask(MessageKind::Confirmation, QStringLiteral("Abandon all changes?"), c.buttons);
        QStringList sorted = shown;
        sorted.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(answer, pressed == c.answers.size() ? c.onEscape : c.answers[pressed]) << pressed;
    }
    EXPECT_EQ(negativeAnswer(c.buttons), c.onEscape);
}

INSTANTIATE_TEST_SUITE_P(QtDialogs, MessageBoxButtons,
    ::testing::Values(ButtonCase { "Ok", Buttons::Ok, { QStringLiteral("OK") }, { Answer::Ok }, Answer::Ok },
        ButtonCase { "YesNo", Buttons::YesNo, { QStringLiteral("&Yes"), QStringLiteral("&No") },
            { Answer::Yes, Answer::No }, Answer::No },
        ButtonCase { "OkCancel", Buttons::OkCancel, { QStringLiteral("OK"), QStringLiteral("Cancel") },
            { Answer::Ok, Answer::Cancel }, Answer::Cancel },
        ButtonCase { "YesNoCancel", Buttons::YesNoCancel,
            { QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel") },
            { Answer::Yes, Answer::No, Answer::Cancel }, Answer::Cancel }),
    [](const auto& param) { return std::string(param.param.name); });

TEST(QtDialogs, BoxShowsTitleKindTextAndHelpContext)
{
    QtDialogs dialogs;
    const std::vector<std::pair<MessageKind, QMessageBox::Icon>> kinds = {
        { MessageKind::Error, QMessageBox::Critical },
        { MessageKind::Warning, QMessageBox::Warning },
        { MessageKind::Confirmation, QMessageBox::Question },
        { MessageKind::Information, QMessageBox::Information },
    };
    for (const auto& entry : kinds) {
        // named copies: clang 14 cannot capture a structured binding in a lambda
        const MessageKind kind = entry.first;
        const QMessageBox::Icon icon = entry.second;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString title;
        QString text;
        int helpContext = 0;
        Qt::TextFormat format = Qt::AutoText;
        test::whenModalShown([&, kind = kind](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            shownIcon = box->icon();
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            helpContext = helpContextOf(box);
            if (kind == MessageKind::Warning)
                test::saveScreenshot(box, QStringLiteral("QtDialogs-warning"));
            box->buttons().first()->click();
        });
        dialogs.message({ kind, QStringLiteral("<b>Project</b> exists already"), Buttons::Ok, 118, {}, {}, {} });
        EXPECT_EQ(shownIcon, icon);
        EXPECT_EQ(title, QStringLiteral("KYO"));
        // Texts carry user data (names of projects, files): never markup.
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(text, QStringLiteral("<b>Project</b> exists already"));
        EXPECT_EQ(helpContext, 118);
    }
}

TEST(QtDialogs, PromptGivesTheTypedTextOrNothingOnCancel)
{
    QtDialogs dialogs;
    test::whenModalShown([](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("EdtTxt"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Second quarter"));
        modal->findChild<QAbstractButton*>(QStringLiteral("BtnOK1"))->click();
    });
    EXPECT_EQ(dialogs.promptText({ QStringLiteral("Report"), QStringLiteral("Name:"), QStringLiteral("Old"), 6 }),
        std::optional<QString>(QStringLiteral("Second")));

    test::whenModalShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.promptText({ QStringLiteral("Report"), QStringLiteral("Name:"), QStringLiteral("Old"), 0 }),
        std::nullopt);
}

TEST(QtDialogs, TypeListMatchesNamesWithoutRegardToCase)
{
    EXPECT_EQ(caseBlindNameFilter({ QStringLiteral("Archive files (*.zip)"), { QStringLiteral("*.zip") } }),
        QStringLiteral("Archive files (*.[zZ][iI][pP])"));
    EXPECT_EQ(caseBlindNameFilter({ QStringLiteral("Tables"), { QStringLiteral("*.dbf"), QStringLiteral("k?.ini") } }),
        QStringLiteral("Tables (*.[dD][bB][fF] [kK]?.[iI][nN][iI])"));
    EXPECT_EQ(caseBlindNameFilter({ QStringLiteral("All"), {} }), QStringLiteral("All (*)"));

    // An upper-case archive is offered and chosen.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("BACKUP.ZIP")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QtDialogs dialogs;
    test::whenModalShown([&dir](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // the whole path: a bare name is read against the folder the dialog's
        // model has reached, which on a loaded machine may not be there yet
        dialog->selectFile(QDir(dir.path()).filePath(QStringLiteral("BACKUP.ZIP")));
        static_cast<QDialog*>(dialog)->accept();
    });
    FileRequest request;
    request.title = QStringLiteral("Restore");
    request.folder = dir.path();
    request.filters = { { QStringLiteral("Archive files (*.zip)"), { QStringLiteral("*.zip") } } };
    EXPECT_EQ(
        dialogs.openFile(request), std::optional<QString>(QDir(dir.path()).filePath(QStringLiteral("BACKUP.ZIP"))));
}

TEST(QtDialogs, SaveAddsTheDefaultSuffixAndFolderEndsWithSlash)
{
    QTemporaryDir dir;
    QtDialogs dialogs;
    test::whenModalShown([&dir](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        test::saveScreenshot(dialog, QStringLiteral("QtDialogs-save"));
        dialog->selectFile(QDir(dir.path()).filePath(QStringLiteral("backup")));
        static_cast<QDialog*>(dialog)->accept();
    });
    FileRequest request;
    request.folder = dir.path();
    request.defaultSuffix = QStringLiteral("zip");
    request.filters = { { QStringLiteral("Archive files"), { QStringLiteral("*.zip") } } };
    EXPECT_EQ(
        dialogs.saveFile(request), std::optional<QString>(QDir(dir.path()).filePath(QStringLiteral("backup.zip"))));

    test::whenModalShown([&dir](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(dir.path());
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<QString> folder = dialogs.chooseFolder({ QStringLiteral("Project folder"), dir.path() });
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->endsWith(QLatin1Char('/')));
    EXPECT_EQ(QDir(*folder).canonicalPath(), QDir(dir.path()).canonicalPath());

    test::whenModalShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.chooseFolder({ QStringLiteral("Project folder"), dir.path() }), std::nullopt);
}

} // namespace

TEST(QtDialogs, ABoxMayNameItsDefaultItsEscapeAnswerAndDetails)
{
    QtDialogs dialogs;
    struct Case {
        Buttons buttons;
        std::optional<Answer> defaultAnswer;
        std::optional<Answer> escapeAnswer;
        Qt::Key key;
        Answer expected;
    };
    const Case cases[] = {
        {Buttons::YesNo, Answer::No, std::nullopt, Qt::Key_Return, Answer::No},
        {Buttons::YesNo, std::nullopt, std::nullopt, Qt::Key_Return, Answer::Yes},
        {Buttons::YesNoCancel, std::nullopt, Answer::No, Qt::Key_Escape, Answer::No},
        {Buttons::YesNoCancel, std::nullopt, std::nullopt, Qt::Key_Escape, Answer::Cancel},
    };
    for (const Case& c : cases) {
        QString details;
        test::whenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            details = box->detailedText();
            QTest::keyClick(box, c.key);
        });
        MessageRequest request;
        request.kind = MessageKind::Confirmation;
        request.text = QStringLiteral("Empty the print queue?");
        request.buttons = c.buttons;
        request.defaultAnswer = c.defaultAnswer;
        request.escapeAnswer = c.escapeAnswer;
        request.details = QStringLiteral("the technical reason");
        EXPECT_EQ(dialogs.message(request), c.expected) << static_cast<int>(c.key);
        EXPECT_EQ(details, QStringLiteral("the technical reason"));
    }
}
