#include "platform/QtDialogs.h"
#include "platform/Named.h"

#include "core/Translation.h"
#include "platform/HelpContext.h"

#include <QApplication>
#include <QThread>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace kyo::platform
{

namespace
{

QString boxTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("KYO") : title;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

struct ButtonSpec {
    Answer answer;
    const char* caption;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> buttonsOf(Buttons buttons)
{
    const ButtonSpec ok { Answer::Ok, NH_("OK"), QMessageBox::AcceptRole };
    const ButtonSpec cancel { Answer::Cancel, NH_("Cancel"), QMessageBox::RejectRole };
    const ButtonSpec yes { Answer::Yes, NH_("&Yes"), QMessageBox::YesRole };
    const ButtonSpec no { Answer::No, NH_("&No"), QMessageBox::NoRole };
    switch (buttons) {
    case Buttons::Ok:
        return { ok };
    case Buttons::YesNo:
        return { yes, no };
    case Buttons::OkCancel:
        return { ok, cancel };
    case Buttons::YesNoCancel:
        return { yes, no, cancel };
    }
    return { ok };
}

QString joinedPatterns(const QStringList& patterns)
{
    QStringList caseBlind;
    for (const QString& pattern : patterns) {
        QString blind;
        for (const QChar c : pattern) {
            if (c.isLetter() && c.toLower() != c.toUpper())
                blind += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                blind += c;
        }
        caseBlind << blind;
    }
    return caseBlind.join(QLatin1Char(' '));
}

} // namespace

QString caseBlindNameFilter(const FileFilter& filter)
{
    // A label that already names its patterns, "Archive files (*.zip)",
    // shows without them: the dialog hides the parenthesised part anyway.
    QString label = filter.label;
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    if (open > 0 && label.endsWith(QLatin1Char(')')))
        label = label.left(open).trimmed();
    const QStringList patterns = filter.patterns.isEmpty() ? QStringList { QStringLiteral("*") } : filter.patterns;
    return label + QStringLiteral(" (") + joinedPatterns(patterns) + QLatin1Char(')');
}

QtDialogs::QtDialogs(QWidget* fallbackParent)
    : fallbackParent_(fallbackParent)
    , runner_([this] { return currentParent(); })
{
}

namespace
{

// A box asked for by a job's worker is shown on the window thread, over the
// job's progress window (see core/Job.h).
bool onWindowThread()
{
    return !qApp || QThread::currentThread() == qApp->thread();
}

} // namespace

QWidget* QtDialogs::currentParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallbackParent_;
}

Answer QtDialogs::message(const MessageRequest& request)
{
    if (!onWindowThread()) {
        Answer answer {};
        jobs::onStartingThread([&] { answer = message(request); });
        return answer;
    }
    // the same message asked again while it is up (a step run twice, a
    // check repeated as its box takes the focus) stays one box, and the
    // second asker hears the answer that does nothing
    const QString asked = QStringLiteral("message\n") + request.title + QLatin1Char('\n') + request.text;
    if (boxes_.alreadyRunning(asked))
        return escapeAnswerOf(request);
    QMessageBox box(currentParent());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setIcon(iconOf(request.kind));
    box.setWindowTitle(boxTitle(request.title));
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    if (!request.details.isEmpty())
        box.setDetailedText(request.details);
    if (request.helpContext > 0)
        setHelpContext(&box, request.helpContext);

    std::vector<std::pair<QAbstractButton*, Answer>> answers;
    const Answer negative = escapeAnswerOf(request);
    QAbstractButton* escape = nullptr;
    QPushButton* preferred = nullptr;
    for (const ButtonSpec& kind : buttonsOf(request.buttons)) {
        QPushButton* button = box.addButton(kyo::trHelper(kind.caption), kind.role);
        answers.emplace_back(button, kind.answer);
        if (kind.answer == negative)
            escape = button;
        if (request.defaultAnswer && kind.answer == *request.defaultAnswer)
            preferred = button;
    }
    box.setDefaultButton(preferred ? preferred : qobject_cast<QPushButton*>(answers.front().first));
    box.setEscapeButton(escape);
    if (request.topLeft)
        box.move(*request.topLeft);

    boxes_.exec(box, asked);
    for (const auto& [button, answer] : answers) {
        if (box.clickedButton() == button)
            return answer;
    }
    return negative;
}

std::optional<QString> QtDialogs::runFileDialog(const FileRequest& request, bool save)
{
    if (!onWindowThread()) {
        std::optional<QString> answer {};
        jobs::onStartingThread([&] { answer = runFileDialog(request, save); });
        return answer;
    }
    const QString asked = (save ? QStringLiteral("save\n") : QStringLiteral("open\n")) + request.title;
    if (boxes_.alreadyRunning(asked))
        return std::nullopt;
    QFileDialog dialog(currentParent(), request.title, request.folder);
    dialog.setObjectName(save ? QStringLiteral("DlgSave") : QStringLiteral("DlgOpen"));
    // Qt's own dialog rather than the desktop's, so the type list matches
    // names without regard to letter case like every other name in KYO.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save) {
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.confirmOverwrite)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << caseBlindNameFilter(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    if (boxes_.exec(dialog, asked) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

std::optional<QString> QtDialogs::saveFile(const FileRequest& request)
{
    return runFileDialog(request, true);
}

std::optional<QString> QtDialogs::openFile(const FileRequest& request)
{
    return runFileDialog(request, false);
}

std::optional<QString> QtDialogs::chooseFolder(const FolderRequest& request)
{
    if (!onWindowThread()) {
        std::optional<QString> answer {};
        jobs::onStartingThread([&] { answer = chooseFolder(request); });
        return answer;
    }
    const QString asked = QStringLiteral("folder\n") + request.title;
    if (boxes_.alreadyRunning(asked))
        return std::nullopt;
    QFileDialog dialog(currentParent(), request.title, request.folder);
    dialog.setObjectName(QStringLiteral("DlgFolder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (boxes_.exec(dialog, asked) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString folder = QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

std::optional<QString> QtDialogs::promptText(const TextRequest& request)
{
    if (!onWindowThread()) {
        std::optional<QString> answer {};
        jobs::onStartingThread([&] { answer = promptText(request); });
        return answer;
    }
    const QString asked = QStringLiteral("text\n") + request.title + QLatin1Char('\n') + request.label;
    if (boxes_.alreadyRunning(asked))
        return std::nullopt;
    QDialog dialog(currentParent());
    dialog.setObjectName(QStringLiteral("DlgText"));
    dialog.setWindowTitle(boxTitle(request.title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = named<QLabel>(&dialog, "LblTxt", request.label);
    label->setTextFormat(Qt::PlainText);
    auto* edit = named<QLineEdit>(&dialog, "EdtTxt", request.text);
    if (request.maxLength > 0)
        edit->setMaxLength(request.maxLength);
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(named<QPushButton>(buttons, "BtnOK1", kyo::trHelper(NH_("OK"))), QDialogButtonBox::AcceptRole);
    buttons->addButton(
        named<QPushButton>(buttons, "BtnEsc", kyo::trHelper(NH_("Cancel"))), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->selectAll();
    edit->setFocus();

    if (boxes_.exec(dialog, asked) != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace kyo::platform
