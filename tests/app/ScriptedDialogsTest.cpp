#include "engine/EngineError.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace kyo::platform;

TEST(ScriptedDialogs, AnswersFromTheQueueAndRecordsWhatWasAsked)
{
    ScriptedDialogs dialogs;
    dialogs.answer(Answer::No);
    dialogs.answer(Answer::Cancel);
    EXPECT_FALSE(dialogs.confirm("Abandon all changes?"));
    EXPECT_EQ(dialogs.ask(MessageKind::Warning, "Import 1-5", Buttons::OkCancel, 137), Answer::Cancel);
    EXPECT_EQ(dialogs.pendingAnswers(), 0);

    const auto asked = dialogs.messages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(asked[0].buttons, Buttons::YesNo);
    EXPECT_EQ(asked[0].text, "Abandon all changes?");
    EXPECT_EQ(asked[1].kind, MessageKind::Warning);
    EXPECT_EQ(asked[1].buttons, Buttons::OkCancel);
    EXPECT_EQ(asked[1].helpContext, 137);
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"Abandon all changes?", "Import 1-5"}));
}

TEST(ScriptedDialogs, AnUnexpectedBoxFailsInsteadOfHanging)
{
    ScriptedDialogs dialogs;
    EXPECT_THROW(dialogs.error("File access error"), ScriptedDialogs::UnexpectedDialog);
    // the box is on record all the same
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"File access error"});

    dialogs.answer(Answer::Yes);
    EXPECT_THROW(dialogs.ask(MessageKind::Confirmation, "OK to DELETE ?", Buttons::OkCancel),
        ScriptedDialogs::UnexpectedDialog);
    EXPECT_EQ(dialogs.pendingAnswers(), 1);
    EXPECT_THROW(dialogs.openFile({}), ScriptedDialogs::UnexpectedDialog);
}

TEST(ScriptedDialogs, PlainBoxesMayBeAcceptedWithoutAnswers)
{
    ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    dialogs.information("Restore done");
    dialogs.warning("Another user is editing accounts");
    EXPECT_THROW(dialogs.confirm("Continue?"), ScriptedDialogs::UnexpectedDialog);
    EXPECT_EQ(dialogs.messages().at(1).kind, MessageKind::Warning);
}

TEST(ScriptedDialogs, FileFolderAndTextAnswers)
{
    ScriptedDialogs dialogs;
    dialogs.answerFile(QString("/backups/Sample00.zip"));
    dialogs.answerFile(std::nullopt);
    dialogs.answerFolder(QString("/home/u/kyo/new"));
    dialogs.answerText(QString("A name longer than allowed"));

    FileRequest save{"Backup", "/backups/", "Sample00.zip", "zip", {{"Archive files (*.zip)", {"*.zip"}}}, false, true};
    EXPECT_EQ(dialogs.saveFile(save), QString("/backups/Sample00.zip"));
    EXPECT_EQ(dialogs.openFile({}), std::nullopt);
    EXPECT_EQ(dialogs.chooseFolder({"Select a folder", "/home/u/"}), QString("/home/u/kyo/new/"));
    EXPECT_EQ(dialogs.promptText({"Rename", "Name", "Old", 15}), QString("A name longer t"));

    ASSERT_EQ(dialogs.records().size(), 4u);
    EXPECT_EQ(dialogs.records()[0].kind, ScriptedDialogs::RequestKind::SaveFile);
    EXPECT_EQ(dialogs.records()[0].file.defaultSuffix, "zip");
    EXPECT_EQ(dialogs.records()[2].folder.title, "Select a folder");
    dialogs.clear();
    EXPECT_TRUE(dialogs.records().empty());
}

TEST(ScriptedTones, CountsTheRefusalTones)
{
    ScriptedTones tones;
    tones.refusal();
    tones.play({{440, 100}});
    tones.beep();
    tones.refusal();
    EXPECT_EQ(tones.refusals(), 2);
    EXPECT_EQ(tones.beeps(), 1);
    ASSERT_EQ(tones.played().size(), 3u);
    EXPECT_EQ(tones.played()[0][0].frequencyHz, 720);
    EXPECT_EQ(tones.played()[0][1].durationMs, 300);
}

TEST(ButtonSets, AnswersInTheOrderShown)
{
    EXPECT_EQ(answersOf(Buttons::YesNoCancel), (std::vector<Answer>{Answer::Yes, Answer::No, Answer::Cancel}));
    EXPECT_TRUE(buttonsAllow(Buttons::OkCancel, Answer::Cancel));
    EXPECT_FALSE(buttonsAllow(Buttons::Ok, Answer::Cancel));
    EXPECT_FALSE(buttonsAllow(Buttons::YesNo, Answer::Ok));
}

TEST(Dialogs, AnEngineErrorShowsItsContextMessageAndFileWithTheStatementAsDetails)
{
    kyo::platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    dialogs.engineError(kyo::engine::EngineError(QStringLiteral("value too long"), QStringLiteral("/p/KyoCur.dbf"),
                                                 QStringLiteral("UPDATE KyoCur SET CURNAM = 'X'")),
                        QStringLiteral("The currencies could not be saved: "));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const kyo::platform::MessageRequest m = dialogs.messages()[0];
    EXPECT_EQ(m.kind, kyo::platform::MessageKind::Error);
    EXPECT_EQ(m.text, QStringLiteral("The currencies could not be saved: value too long\n/p/KyoCur.dbf"));
    EXPECT_EQ(m.details, QStringLiteral("UPDATE KyoCur SET CURNAM = 'X'"));
}
