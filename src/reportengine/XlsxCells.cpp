#include "reportengine/XlsxCells.h"

namespace kyo::reportengine {

XlsxCells::XlsxCells(lxw_workbook* book, lxw_worksheet* sheet)
    : book_(book), sheet_(sheet), bold_(workbook_add_format(book)), date_(workbook_add_format(book))
{
    format_set_bold(bold_);
    format_set_num_format(date_, "yyyy-mm-dd");
}

QByteArray XlsxCells::numberPicture(int decimals)
{
    return decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
}

void XlsxCells::caption(lxw_row_t row, lxw_col_t col, const QString& text)
{
    worksheet_write_string(sheet_, row, col, text.toUtf8().constData(), bold_);
}

void XlsxCells::number(lxw_row_t row, lxw_col_t col, double value, int decimals)
{
    auto it = numbers_.find(decimals);
    if (it == numbers_.end()) {
        lxw_format* format = workbook_add_format(book_);
        format_set_num_format(format, numberPicture(decimals).constData());
        it = numbers_.emplace(decimals, format).first;
    }
    worksheet_write_number(sheet_, row, col, value, it->second);
}

void XlsxCells::date(lxw_row_t row, lxw_col_t col, const QDate& value)
{
    lxw_datetime when { value.year(), value.month(), value.day(), 0, 0, 0 };
    worksheet_write_datetime(sheet_, row, col, &when, date_);
}

void XlsxCells::text(lxw_row_t row, lxw_col_t col, const QString& value)
{
    if (!value.isEmpty())
        worksheet_write_string(sheet_, row, col, value.toUtf8().constData(), nullptr);
}

} // namespace kyo::reportengine
