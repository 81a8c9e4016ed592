#include "SampleProjectFixture.h"
#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectPicker.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;
using platform::Answer;

namespace {

struct PickerFixture : test::SampleProjectFixture {
    std::unique_ptr<store::ProjectPicker> picker;

    PickerFixture()
        : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR "/"), 30,
                               {QStringLiteral("Alpha=/nowhere/alpha/"), QStringLiteral("Demo={demo}"),
                                QStringLiteral("Gamma=/nowhere/gamma/")})
    {
        picker = std::make_unique<store::ProjectPicker>(app, *session, dialogs);
    }
    QStringList storedNames() const { return store::ProjectList::read(app.settingsFile).names; }
};

} // namespace

TEST(ProjectPicker, OpeningAnEntryWritesItFirst)
{
    PickerFixture f;
    f.picker->start(store::ProjectPicker::Open);
    EXPECT_EQ(f.picker->selected(), 0);
    EXPECT_EQ(f.picker->folderText(), QStringLiteral("/nowhere/alpha/"));
    f.picker->select(1);
    EXPECT_EQ(f.picker->folderText(), f.demo);
    EXPECT_EQ(f.picker->accept(), store::ProjectPicker::Outcome::CloseWithOk);
    EXPECT_EQ(f.app.projectName, QStringLiteral("Demo"));
    EXPECT_EQ(f.app.projectFolder, f.demo);
    EXPECT_EQ(f.storedNames(), (QStringList{QStringLiteral("Demo"), QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
}

TEST(ProjectPicker, AnEntryWithoutDataFilesIsOfferedForDeletion)
{
    PickerFixture f;
    f.picker->start(store::ProjectPicker::Open);
    f.dialogs.answer(Answer::No);
    EXPECT_EQ(f.picker->accept(), store::ProjectPicker::Outcome::StayOpen);
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_EQ(f.dialogs.messageTexts()[0],
              QStringLiteral("KYO data files not found in /nowhere/alpha/\nDelete [Alpha] from the Projects List?"));
    // Enter answers No: an entry is never dropped by a slip
    EXPECT_EQ(f.dialogs.messages()[0].defaultAnswer, Answer::No);
    EXPECT_TRUE(f.app.projectName.isEmpty());
    EXPECT_EQ(f.storedNames().size(), 3);

    // the pending error goes once another entry is selected
    f.picker->select(2);
    f.picker->select(0);
    f.dialogs.answer(Answer::Yes);
    f.picker->deleteSelected();
    EXPECT_EQ(f.dialogs.messageTexts().last(), QStringLiteral("Delete [Alpha] from the Projects List?"));
    EXPECT_EQ(f.storedNames(), (QStringList{QStringLiteral("Demo"), QStringLiteral("Gamma")}));
    EXPECT_EQ(f.picker->selected(), 0);  // the entry before it, or the first
    EXPECT_EQ(f.picker->folderText(), f.demo);
}

TEST(ProjectPicker, DeletingTheOpenProjectsEntryClosesItFirst)
{
    PickerFixture f;
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    ASSERT_TRUE(f.session->OpenProject());
    f.picker->start(store::ProjectPicker::Delete);
    f.picker->select(1);
    f.dialogs.answer(Answer::Yes);
    EXPECT_EQ(f.picker->accept(), store::ProjectPicker::Outcome::StayOpen);
    EXPECT_FALSE(f.session->isOpen());
    EXPECT_TRUE(f.app.projectName.isEmpty());
    EXPECT_EQ(f.storedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_TRUE(QFile::exists(f.demo + QStringLiteral("KyoVou.dbf")));  // only the list entry goes

    f.picker->rename(QStringLiteral("*New=Name"));
    EXPECT_EQ(f.storedNames().first(), QStringLiteral("-*NewName"));
    f.picker->rename(QString());
    EXPECT_EQ(f.storedNames().first(), QStringLiteral("-*NewName"));
}

TEST(ProjectPicker, ANameKyoIniCannotHoldIsRefusedAndTheEntryStays)
{
    PickerFixture f;
    f.picker->start(store::ProjectPicker::Open);
    f.picker->select(0);
    for (const char* typed : {"[Alpha", ";Alpha", "=", "  "}) {
        f.dialogs.acceptPlainBoxes(true);
        f.picker->rename(QString::fromUtf8(typed));
        EXPECT_EQ(f.storedNames().size(), 3) << typed;
        EXPECT_EQ(f.picker->list().names[0], QStringLiteral("Alpha")) << typed;
    }
    EXPECT_EQ(f.dialogs.messageTexts().size(), 4);
    f.picker->rename(QStringLiteral("Alpha 2"));
    EXPECT_EQ(f.storedNames().first(), QStringLiteral("Alpha 2"));
}

TEST(ProjectPicker, ADamagedFolderTypedForAnEntryIsTakenOnlyWhenTheUserAgrees)
{
    PickerFixture f;
    // a copy of the project whose header is no header
    QTemporaryDir other;
    const QString damaged = other.path() + QStringLiteral("/");
    for (const QString& name : QDir(f.demo).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.demo + name, damaged + name)) << name.toStdString();
    {
        QFile header(damaged + QStringLiteral("KyoMem.ini"));
        ASSERT_TRUE(header.open(QIODevice::WriteOnly | QIODevice::Truncate));
        header.write("garbage\r\n");
    }
    const QString question = QStringLiteral("The project header is damaged: ") + damaged
        + QStringLiteral("KyoMem.ini\nRestore the project from a backup.\nPoint [Demo] at this folder all the same?");
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        f.dialogs.clear();
        f.picker->start(store::ProjectPicker::Open);
        f.picker->select(store::ProjectList::read(f.app.settingsFile).indexOf(QStringLiteral("Demo")));
        f.picker->setFolderText(damaged);
        f.dialogs.answer(answer);
        const auto outcome = f.picker->accept();
        ASSERT_EQ(f.dialogs.messageTexts(), QStringList {question});
        EXPECT_EQ(f.dialogs.messages()[0].defaultAnswer, Answer::No);
        const store::ProjectList list = store::ProjectList::read(f.app.settingsFile);
        const QString stored = list.folders[list.indexOf(QStringLiteral("Demo"))];
        if (answer == Answer::No) {
            EXPECT_EQ(outcome, store::ProjectPicker::Outcome::StayOpen);
            EXPECT_EQ(stored, f.demo);
        } else {
            EXPECT_EQ(outcome, store::ProjectPicker::Outcome::CloseWithOk);
            EXPECT_EQ(stored, damaged);
        }
        f.picker->finish();
    }
}
