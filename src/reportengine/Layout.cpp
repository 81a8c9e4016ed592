#include "reportengine/Layout.h"

#include <stdexcept>

namespace kyo::reportengine {

Control* Band::find(const QString& controlName)
{
    for (Control& c : controls)
        if (c.name.compare(controlName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

Control& Band::control(const QString& controlName)
{
    if (Control* c = find(controlName))
        return *c;
    throw std::out_of_range("no control " + controlName.toStdString() + " in band " + name.toStdString());
}

Control& Band::add(Control c)
{
    controls.push_back(std::move(c));
    return controls.back();
}

Band& Report::addBand(const QString& bandName, BandKind kind, double height)
{
    Band b;
    b.name = bandName;
    b.kind = kind;
    b.height = height;
    b.exported = kind == BandKind::Detail || kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
    bands_.push_back(std::move(b));
    return bands_.back();
}

Band* Report::band(const QString& bandName)
{
    for (Band& b : bands_)
        if (b.name.compare(bandName, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

Control* Report::find(const QString& controlName)
{
    for (Band& b : bands_)
        if (Control* c = b.find(controlName))
            return c;
    return nullptr;
}

Control& Report::control(const QString& controlName)
{
    if (Control* c = find(controlName))
        return *c;
    throw std::out_of_range("no control " + controlName.toStdString() + " in report " + name.toStdString());
}

QSizeF Report::pageSize() const
{
    const double w = paperMillimetres.width() / kMillimetresPerInch * kUnitsPerInch;
    const double h = paperMillimetres.height() / kMillimetresPerInch * kUnitsPerInch;
    return orientation == Orientation::Portrait ? QSizeF(w, h) : QSizeF(h, w);
}

double Report::usableWidth() const
{
    return pageSize().width() - 2 * marginMillimetres / kMillimetresPerInch * kUnitsPerInch;
}

double Report::usableHeight() const
{
    return pageSize().height() - 2 * marginMillimetres / kMillimetresPerInch * kUnitsPerInch;
}

} // namespace kyo::reportengine
