// The voucher window driven offscreen by object name: a voucher typed with
// Enter between the fields and saved; screenshots of the error, the warning
// and the re-entry box.
#include "GuiTestSupport.h"
#include "VoucherFixture.h"
#include "support/Eventually.h"

#include "core/DateFormats.h"
#include "vouchers/TFrmVou.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;

namespace
{

void shoot(QWidget& w, const char* name)
{
    saveScreenshot(&w, QString::fromLatin1(name));
}

// Types into a field the way the keyboard does: the keys go to the focused
// input, so a field the window moved the focus away from (a check that
// failed elsewhere, an account filled in automatically) fails here instead
// of receiving keys a user could not type into it.
void typeInto(QWidget& window, const char* name, const QString& text)
{
    auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit)
        << name << " did not keep the focus; it is in "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
}

// Types into an editable list's text the same way.
void typeIntoList(QWidget& window, const char* name, const QString& text)
{
    auto* list = window.findChild<QComboBox*>(QString::fromLatin1(name));
    ASSERT_NE(list, nullptr) << name;
    ASSERT_EQ(QApplication::focusWidget(), list) << name;
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), text);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
}

QString textOf(QWidget& window, const char* name)
{
    auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
    return edit ? edit->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

VoucherFixture::Options reentryOptions()
{
    VoucherFixture::Options options;
    options.conf = QStringLiteral("TNLXma");
    return options;
}

// The window in mode New, shown and active, as the main window opens it.
bool showNew(vouchers::TFrmVou& window)
{
    window.prepare();
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

} // namespace

TEST(TFrmVou, ATypedVoucherIsSavedAndTheStatusLineShowsErrorsAndWarnings)
{
    // amounts typed twice ("T"), every print choice allowed
    VoucherFixture f(reentryOptions());
    vouchers::TFrmVou window(*f.entry, f.app, nullptr);
    ASSERT_TRUE(showNew(window));
    const auto before = f.current().size();

    typeInto(window, "FVDat", f.session->period.firstDay.toString(f.app.dateFormats.shortFormat));
    // typed in the short format, shown in the long one once the field is left
    EXPECT_EQ(
        textOf(window, "FVDat"), app::formatDate(f.session->period.firstDay, f.app.dateFormats.longFormat).trimmed());
    EXPECT_EQ(focusName(), QStringLiteral("FVVal"));
    EXPECT_EQ(textOf(window, "FVVal"), f.session->period.firstDay.toString(f.app.dateFormats.shortFormat));
    EXPECT_FALSE(window.findChild<QLabel*>(QStringLiteral("LblTot"))->isVisible());
    typeInto(window, "FVAmt", QStringLiteral("0"));
    // entering the payer checks the amount: red, back in the amount
    auto* status = window.findChild<QLabel*>(QStringLiteral("LblSta"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Zero amount does not make sense"));
    shoot(window, "TFrmVou-error");
    typeInto(window, "FVAmt", QStringLiteral("12.347"));
    // Enter moves on through the payer and description lists as well
    EXPECT_EQ(focusName(), QStringLiteral("FVWho"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("FvDes"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("FVRfd"));
    typeInto(window, "FVA0D", QStringLiteral("600000"));
    typeInto(window, "FVA0C", QStringLiteral("100000"));
    typeInto(window, "FVA1D", QStringLiteral("P1E"));
    // a bank credit leaves one series-1 account on the credit side ("ITE"):
    // the window fills it in and moves on to series 2
    EXPECT_EQ(textOf(window, "FVA1C"), QStringLiteral("P1T"));
    EXPECT_EQ(focusName(), QStringLiteral("FVA2D"));
    EXPECT_EQ(status->text(), QStringLiteral("Warning: Budget = 0 for Account P1E"));
    shoot(window, "TFrmVou-warning");
    // series 2 ("-S-") lets any account debit an expense: the system account
    // says the series does not apply; its credit side then is the system account alone
    typeInto(window, "FVA2D", QStringLiteral("000000"));
    EXPECT_EQ(textOf(window, "FVA2C"), QStringLiteral("000000"));
    EXPECT_EQ(focusName(), QStringLiteral("FVA3D"));
    EXPECT_EQ(status->text(), QStringLiteral("Warning: Budget = 0 for Account P1E"));

    auto* save = window.findChild<QPushButton*>(QStringLiteral("BtnOK1"));
    save->click();
    QApplication::processEvents();
    auto* again = window.findChild<QLineEdit*>(QStringLiteral("EdtAm2"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    shoot(window, "TFrmVou-reentry");
    QTest::keyClicks(again, QStringLiteral("12.35"));
    QTest::keyClick(again, Qt::Key_Return);
    QApplication::processEvents();

    const auto rows = f.current();
    ASSERT_EQ(rows.size(), before + 1) << status->text().toStdString();
    EXPECT_DOUBLE_EQ(rows.back()[VOUAMT].toDouble(), 12.35);
    EXPECT_EQ(trimmed(rows.back()[VOUA0D]), QStringLiteral("600000"));
    EXPECT_EQ(trimmed(rows.back()[VOUA1D]), QStringLiteral("P1E"));
    EXPECT_EQ(trimmed(rows.back()[VOUA0C]), QStringLiteral("100000"));
    EXPECT_EQ(trimmed(rows.back()[VOUA1C]), QStringLiteral("P1T"));
    EXPECT_EQ(trimmed(rows.back()[VOUA2D]), QStringLiteral("000000"));
    EXPECT_EQ(trimmed(rows.back()[VOUA3D]), QStringLiteral("000000"));
    shoot(window, "TFrmVou-next");
    // Cancel closes the window while the focus is still in the new voucher's date
    window.findChild<QPushButton*>(QStringLiteral("BtnEsc"))->click();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(f.current().size(), before + 1);
    f.entry->close();
}

TEST(TFrmVou, CodesTakeTheListTextJumpsChainAndTheWindowKeepsItsSizeOverASave)
{
    // amounts typed twice ("T"), every print choice allowed
    VoucherFixture f(reentryOptions());
    vouchers::TFrmVou window(*f.entry, f.app, nullptr);
    ASSERT_TRUE(showNew(window));
    const auto before = f.current().size();
    const QSize size = window.size();

    // no value date yet: its picker shows nothing
    auto* picker = window.findChild<QDateEdit*>(QStringLiteral("CmbDtV"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->text().trimmed().isEmpty()) << picker->text().toStdString();
    typeInto(window, "FVDat", f.session->period.firstDay.toString(f.app.dateFormats.shortFormat));
    EXPECT_FALSE(picker->text().trimmed().isEmpty());
    typeInto(window, "FVVal", QString());
    typeInto(window, "FVAmt", QStringLiteral("1234.5"));
    // left, the amount shows grouped; entered again, in the edit format
    EXPECT_EQ(textOf(window, "FVAmt"), QStringLiteral("1,234.50"));
    // a code whose letters begin another entry's text takes its own entry, exactly
    typeIntoList(window, "FVWho", QStringLiteral("po"));
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("FVWho"))->currentText(), QStringLiteral("Post Office"));
    typeIntoList(window, "FvDes", QStringLiteral("OF"));
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("FvDes"))->currentText(), QStringLiteral("Office supplies"));
    EXPECT_EQ(focusName(), QStringLiteral("FVRfd"));

    // a bank debit and an income credit leave one account in series 1 on
    // both sides and the system account on series 2's debit: each jump fills
    // the field it reaches, up to the first with a choice
    typeInto(window, "FVA0D", QStringLiteral("100000"));
    typeInto(window, "FVA0C", QStringLiteral("400000"));
    EXPECT_EQ(textOf(window, "FVA1D"), QStringLiteral("P1T"));
    EXPECT_EQ(textOf(window, "FVA1C"), QStringLiteral("P1I"));
    EXPECT_EQ(textOf(window, "FVA2D"), QStringLiteral("000000"));
    EXPECT_EQ(focusName(), QStringLiteral("FVA2C"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("LblSta"));
    // a typo gives "Invalid Account"; mended, the message goes
    typeInto(window, "FVA2C", QStringLiteral("999"));
    EXPECT_EQ(status->text(), QStringLiteral("Invalid Account"));
    EXPECT_EQ(focusName(), QStringLiteral("FVA2C"));
    typeInto(window, "FVA2C", QStringLiteral("000000"));
    EXPECT_EQ(status->text(), QString());
    typeInto(window, "FVA3D", QStringLiteral("000000"));
    typeInto(window, "FVA3C", QStringLiteral("000000"));
    EXPECT_EQ(focusName(), QStringLiteral("EdtCm1"));
    EXPECT_EQ(status->text(), QStringLiteral("Comments will be printed but will NOT be stored"));

    // the next voucher is a copy: its running total shows, with its label
    f.entry->setNextAction(vouchers::NextAction::CopyVoucher);
    window.findChild<QPushButton*>(QStringLiteral("BtnOK1"))->click();
    QApplication::processEvents();
    auto* again = window.findChild<QLineEdit*>(QStringLiteral("EdtAm2"));
    ASSERT_TRUE(again->isVisible());
    QTest::keyClicks(again, QStringLiteral("1234.5"));
    QTest::keyClick(again, Qt::Key_Return);
    QApplication::processEvents();
    const auto rows = f.current();
    ASSERT_EQ(rows.size(), before + 1) << status->text().toStdString();
    EXPECT_EQ(trimmed(rows.back()[VOUWHO]), QStringLiteral("Post Office"));
    EXPECT_EQ(trimmed(rows.back()[VOUDES]), QStringLiteral("Office supplies"));
    EXPECT_DOUBLE_EQ(rows.back()[VOUAMT].toDouble(), 1234.5);
    // the copy carries the next number
    EXPECT_EQ(textOf(window, "FVNum").toInt(), trimmed(rows.back()[VOUNUM]).toInt() + 1) << textOf(window, "FVNum").toStdString();
    // the saved voucher's messages went with it, and the window has its size again
    EXPECT_EQ(status->text(), QString());
    auto* total = window.findChild<QLabel*>(QStringLiteral("LblTot"));
    EXPECT_TRUE(total->isVisible());
    EXPECT_EQ(total->text(), QStringLiteral("Running total: 1,234.50"));
    KYO_EXPECT_EVENTUALLY(window.size() == size) << window.width() << "x" << window.height() << " instead of " << size.width() << "x"
                                   << size.height();
    shoot(window, "TFrmVou-after-save");
    f.entry->close();
}
