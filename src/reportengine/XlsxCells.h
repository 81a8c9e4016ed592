#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <xlsxwriter.h>

namespace kyo::reportengine {

// The cells of a workbook KYO writes, in one look for every export: captions
// bold, dates as dates (yyyy-mm-dd), numbers as numbers grouped in
// thousands with the decimals they print with, empty texts left out. Each
// format is made once for the workbook.
class XlsxCells {
public:
    XlsxCells(lxw_workbook* book, lxw_worksheet* sheet);

    lxw_format* bold() const { return bold_; }
    void caption(lxw_row_t row, lxw_col_t col, const QString& text);
    void number(lxw_row_t row, lxw_col_t col, double value, int decimals);
    void date(lxw_row_t row, lxw_col_t col, const QDate& value);
    void text(lxw_row_t row, lxw_col_t col, const QString& value);

    // The number picture of a count of decimals: "#,##0" or "#,##0.00".
    static QByteArray numberPicture(int decimals);

private:
    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    lxw_format* bold_;
    lxw_format* date_;
    std::map<int, lxw_format*> numbers_;
};

} // namespace kyo::reportengine
