#include "CurrencyFixture.h"

#include "currency/CurrencyHold.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;
using namespace kyo::test;
using currency::CurrencyEditor;
using namespace store::CurrencyField;

namespace
{

// Another copy of KYO: a child process that runs body and then either waits
// for the parent's word or dies on the spot.
class OtherCopy
{
public:
    template <typename Body> explicit OtherCopy(Body body)
    {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            ADD_FAILURE() << "no pipe";
        pid_ = ::fork();
        if (pid_ == 0) {
            char byte = body() ? 1 : 0;
            if (::write(ready_[1], &byte, 1) != 1)
                ::_exit(2);
            if (::read(release_[0], &byte, 1) < 0)
                ::_exit(3);
            ::_exit(0);
        }
    }
    // True when the other copy's body succeeded.
    bool ready()
    {
        char byte = 0;
        return ::read(ready_[0], &byte, 1) == 1 && byte == 1;
    }
    void kill()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~OtherCopy()
    {
        if (pid_ > 0) {
            char byte = 0;
            if (::write(release_[1], &byte, 1) != 1)
                ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : { ready_[0], ready_[1], release_[0], release_[1] })
            ::close(fd);
    }

private:
    int ready_[2] {};
    int release_[2] {};
    pid_t pid_ = -1;
};

} // namespace

TEST(CurrencyHold, ASecondCopyIsRefusedTheWindow)
{
    CurrencyFixture f;
    {
        OtherCopy other([&] { return f.editor->activate(CurrencyEditor::Mode::Rates); });
        ASSERT_TRUE(other.ready());
        f.dialogs.acceptPlainBoxes(true);
        EXPECT_FALSE(f.editor->activate(CurrencyEditor::Mode::Currencies));
        ASSERT_EQ(f.dialogs.messages().size(), 1u);
        EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("Another user is editing currencies"));
        EXPECT_FALSE(f.editor->filled());
        EXPECT_TRUE(f.editor->view().items.isEmpty()) << "the window is not filled";
        // its controls do nothing, and it closes without a question
        f.editor->selectCurrency(QStringLiteral("CHF"));
        f.editor->leaveName(QStringLiteral("SEK"));
        EXPECT_TRUE(f.editor->mayClose());
        EXPECT_EQ(f.dialogs.messages().size(), 1u);
        EXPECT_EQ(f.cur->CurCount(), 5);
        EXPECT_EQ(f.cur->indexOf(u"---"), -1);
    }
    // once the other copy has closed its window, this one may open it
    EXPECT_TRUE(f.editor->activate(CurrencyEditor::Mode::Currencies));
    EXPECT_TRUE(f.editor->mayClose());
}

TEST(CurrencyHold, KillingKyoWithTheWindowOpenLeavesTheTableAsItWas)
{
    CurrencyFixture f;
    const QByteArray before = f.ratesBytes();
    OtherCopy other([&] {
        CurrencyEditor& e = *f.editor;
        if (!e.activate(CurrencyEditor::Mode::Currencies))
            return false;
        e.selectCurrency(QStringLiteral("---"));
        e.leaveName(QStringLiteral("NOK"));
        e.selectCurrency(QStringLiteral("CHF"));
        e.leaveName(QStringLiteral("SEK"));
        e.selectCurrency(QStringLiteral("USD"));
        if (!f.gotoDate(QDate(2024, 3, 1)))
            return false;
        f.type(CURRAT, 2.5);
        f.dm->TblCur.post();
        return e.changed();
    });
    ASSERT_TRUE(other.ready());
    other.kill();

    EXPECT_EQ(f.ratesBytes(), before);
    // nothing to recover: the next opening of the window finds the table free and unchanged
    ASSERT_TRUE(f.editor->activate(CurrencyEditor::Mode::Currencies));
    EXPECT_EQ(f.editor->view().items, QStringList({ "EUR", "USD", "JPY", "GBP", "CHF", "---" }));
    EXPECT_TRUE(f.editor->mayClose());
    EXPECT_EQ(f.ratesBytes(), before);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 3, 1)), 1.10);
}

TEST(CurrencyHold, ADamagedTableIsNotAnotherUser)
{
    CurrencyFixture f;
    QFile file(f.ratesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("damaged");
    file.close();
    f.dialogs.acceptPlainBoxes(true);
    EXPECT_FALSE(f.editor->activate(CurrencyEditor::Mode::Currencies));
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(f.dialogs.messages()[0].text.startsWith(QStringLiteral("The currency table cannot be opened: ")));
    EXPECT_TRUE(f.editor->mayClose());
}
