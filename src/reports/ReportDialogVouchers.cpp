#include "reports/ReportDialog.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "store/TDM1.h"

#include <algorithm>

// The definition dialog's voucher report controls: the fields offered from
// the field dictionary, their order, the sort fields and the voucher filter.
namespace kyo::reports {

void ReportDialog::fillVoucherFields()
{
    engine::Table& dic = ctx_.dm.TblDic;
    dic.close();
    dic.setFilter(QStringLiteral("FLDSRC = 'V1' AND FLDLNG = '") + ctx_.app.languageCode + QLatin1Char('\''));
    view.nxEntries = { kyo::tr(N_("No Index")) };
    sortEntry_.fill(-1);
    try {
        dic.open();
        int n = 0;
        for (dic.first(); !dic.eof() && n < 25; dic.next(), ++n) {
            const QString name = dic.value(0).toString().leftJustified(10, QLatin1Char(' '));
            fieldNames_[std::size_t(n)] = name;
            const QChar s = name.at(4);
            const int series = s.isDigit() ? s.unicode() - u'0' : 9;
            QString caption = dic.value(7).toString().trimmed();
            if (series < 5) {
                if (!seriesListed(series))
                    continue;
                caption = (name.at(3) == QLatin1Char('A') ? kyo::tr(N_("Code")) : kyo::tr(N_("Desc"))) + QLatin1Char(':')
                    + ctx_.dm.state.seriesName[std::size_t(series)].trimmed() + QLatin1Char(' ') + name.at(5);
            }
            fieldCaptions_[std::size_t(n)] = caption;
            sortEntry_[std::size_t(n)] = int(view.nxEntries.size());
            view.nxEntries << caption;
        }
        dic.close();
    } catch (const engine::EngineError& e) {
        ctx_.dialogs.engineError(e);
    }
    dic.setFilter({});
    const ReportDefinition& d = ctx_.definition;
    auto entryOf = [&](QChar c) {
        const int n = c.unicode() - u'A';
        return (n >= 0 && n < 25 && sortEntry_[std::size_t(n)] > 0) ? sortEntry_[std::size_t(n)] : 0;
    };
    view.nx1 = entryOf(d.vertical);
    view.nx2 = entryOf(d.horizontal);
    view.gp1 = ReportDefinition::isOn(d.income);
    view.gp2 = ReportDefinition::isOn(d.transfer);
    view.sb1 = ReportDefinition::isOn(d.verticalLevel);
    view.sb2 = ReportDefinition::isOn(d.horizontalLevel);
    view.dts = d.withDetails();
    view.v01Index = view.v02Index = 0;
    fillVoucherLists();
}

int ReportDialog::fieldOfName(const QString& name) const
{
    for (int n = 0; n < 25; ++n)
        if (fieldNames_[std::size_t(n)].trimmed() == name.trimmed())
            return n;
    return -1;
}

void ReportDialog::fillVoucherLists()
{
    view.lstV01.clear();
    view.lstV02.clear();
    for (int n = 0; n < 25; ++n)
        if (sortEntry_[std::size_t(n)] > 0 && !text_[0].contains(QChar(u'a' + n)))
            view.lstV01 << fieldNames_[std::size_t(n)];
    for (QChar c : text_[0]) {
        const int n = c.unicode() - u'a';
        if (n >= 0 && n < 25)
            view.lstV02 << fieldNames_[std::size_t(n)];
    }
    view.v01Index = std::clamp(view.v01Index, 0, std::max(0, int(view.lstV01.size()) - 1));
    view.v02Index = std::clamp(view.v02Index, 0, std::max(0, int(view.lstV02.size()) - 1));
    auto caption = [&](const QStringList& list, int index) {
        const int n = fieldOfName(list.value(index));
        return n < 0 ? QString() : fieldCaptions_[std::size_t(n)];
    };
    view.lblV01 = caption(view.lstV01, view.v01Index);
    view.lblV02 = caption(view.lstV02, view.v02Index);
    checkVoucherFields();
}

void ReportDialog::checkVoucherFields()
{
    if (text_[0].isEmpty()) {
        error_ = kNoVoucherField;
        view.lblErr = kyo::tr(N_("No Vouchers!"));
        view.okEnabled = false;
    } else {
        error_ = 0;
        view.lblErr = QStringLiteral(" ");
        view.okEnabled = true;
    }
    saveRule();
    const bool amount = text_[0].contains(QLatin1Char('d'));
    if (!amount)
        view.sb1 = view.sb2 = false;
    if (view.nx1 == 0) {
        view.gp1 = view.sb1 = false;
        view.nx2 = 0;
    }
    view.gp1Enabled = view.nx2Enabled = view.nx1 != 0;
    view.sb1Enabled = view.nx1 != 0 && amount;
    if (view.nx2 == 0)
        view.gp2 = view.sb2 = false;
    view.gp2Enabled = view.nx2 != 0;
    view.sb2Enabled = view.nx2 != 0 && amount;
    if (!view.gp1 && !view.gp2 && !view.sb1 && !view.sb2) {
        view.dts = true;
        view.dtsEnabled = false;
    } else {
        view.dtsEnabled = true;
    }
}

void ReportDialog::setSortField(int which, int entry)
{
    (which == 1 ? view.nx1 : view.nx2) = std::clamp(entry, 0, int(view.nxEntries.size()) - 1);
    checkVoucherFields();
}

void ReportDialog::setVoucherOption(char which, bool on)
{
    switch (which) {
    case 'g':
        view.gp1 = on;
        break;
    case 'G':
        view.gp2 = on;
        break;
    case 's':
        view.sb1 = on;
        break;
    case 'S':
        view.sb2 = on;
        break;
    default:
        view.dts = on;
        return;
    }
    checkVoucherFields();
}

void ReportDialog::selectAvailableField(int index)
{
    view.v01Index = index;
    fillVoucherLists();
}

void ReportDialog::selectChosenField(int index)
{
    view.v02Index = index;
    fillVoucherLists();
}

void ReportDialog::addVoucherField()
{
    const int n = fieldOfName(view.lstV01.value(view.v01Index));
    if (n < 0)
        return;
    text_[0] += QChar(u'a' + n);
    view.v02Index = int(text_[0].size()) - 1;
    if (view.v01Index > 0)
        --view.v01Index;
    fillVoucherLists();
}

void ReportDialog::removeVoucherField()
{
    if (view.v02Index < 0 || view.v02Index >= text_[0].size())
        return;
    text_[0].remove(view.v02Index, 1);
    if (view.v02Index > 0)
        --view.v02Index;
    fillVoucherLists();
}

void ReportDialog::moveVoucherFieldUp()
{
    const int i = view.v02Index;
    if (i <= 0 || i >= text_[0].size())
        return;
    std::swap(text_[0][i], text_[0][i - 1]);
    view.v02Index = i - 1;
    fillVoucherLists();
}

void ReportDialog::moveVoucherFieldDown()
{
    const int i = view.v02Index;
    if (i < 0 || i + 1 >= text_[0].size())
        return;
    std::swap(text_[0][i], text_[0][i + 1]);
    view.v02Index = i + 1;
    fillVoucherLists();
}

void ReportDialog::editVoucherFilter()
{
    if (!ctx_.filterBuilder)
        return;
    const auto result = ctx_.filterBuilder(ctx_.app.programFolder, QStringLiteral("KyoV1u.dbf"), text_[1].trimmed());
    if (result)
        text_[1] = *result;
    ctx_.dm.TblV1u.close();
}

} // namespace kyo::reports
