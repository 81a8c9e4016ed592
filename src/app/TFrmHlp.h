#pragma once

#include "core/Dialogs.h"

#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace kyo::app
{

// KYO's help window: the HTML pages "h<context>.htm" of the language in
// effect, from the program folder's locale tree. One window serves the
// whole program; it is a child window of the main window so it closes with
// it, and above a modal window it is modal itself, so the user can read
// and scroll it.
class TFrmHlp : public QWidget
{
    Q_OBJECT
public:
    TFrmHlp(platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // SetHelpFile: closes the help window and takes the pages of a language.
    void setHelpFolder(const QString& programFolder, const QString& languageCode);
    // Shows the page of a help context. A missing page is reported to the
    // user and gives false.
    bool showTopic(int helpContext);
    // The page shown last, as a local path.
    QString currentPage() const;

    void retranslate();

private:
    platform::Dialogs& dialogs_;
    QString programFolder_;
    QString languageCode_ = QStringLiteral("EN");
    QTextBrowser* BrwHlp;
    QToolButton* BtnBck;
    QToolButton* BtnFwd;
    QToolButton* BtnIdx;
    QToolButton* BtnCls;
};

// F1 in any window that has no F1 command of its own shows the page of the
// nearest help context, from the focus outwards (see platform/HelpContext.h);
// without one, the main window's. Installed on the application.
class HelpKeyFilter : public QObject
{
public:
    HelpKeyFilter(TFrmHlp& help, int fallbackContext, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrmHlp& help_;
    int fallbackContext_;
};

} // namespace kyo::app
