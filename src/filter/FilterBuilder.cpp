#include "filter/FilterBuilder.h"
#include "core/NumberFormat.h"
#include "engine/TextCase.h"

#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "filter/FilterCheck.h"
#include "store/TableLayouts.h"

#include <QFileInfo>

namespace kyo::filter
{

const char* operatorCaption(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Equal:
        return N_("=  &Equal to");
    case FilterOperator::LessOrEqual:
        return N_("<= &Less than or Equal to");
    case FilterOperator::Less:
        return N_("< Less t&han");
    case FilterOperator::MoreOrEqual:
        return N_(">= &More than or Equal to");
    case FilterOperator::More:
        return N_("> &Greater than");
    case FilterOperator::NotEqual:
        return N_("<> Not E&qual to");
    case FilterOperator::Like:
        return N_("LI&KE (use wildcards: %, _ )");
    }
    return "";
}

QString operatorText(FilterOperator op)
{
    if (op == FilterOperator::Like)
        return QStringLiteral("LIKE");
    // the first two characters of the caption, as the assistant always wrote them
    return QString::fromLatin1(operatorCaption(op)).left(2).trimmed();
}

ValueInput valueInputFor(const FilterField& field, bool caseSensitive)
{
    ValueInput input;
    const int w = std::max(field.width, 1);
    switch (field.type) {
    case 'D':
        input.label = kyo::tr(N_("Date to com&pare")) + QStringLiteral(" (dd.MM.yyyy)");
        input.mask = QStringLiteral("00.00.0000;1");
        break;
    case 'L':
        input.label = kyo::tr(N_("Select True or False"));
        input.mask = QStringLiteral("#");
        input.trueFalse = true;
        break;
    case 'N': {
        input.label = kyo::tr(N_("Value to com&pare"));
        QString mask(w, QLatin1Char('#'));
        if (field.decimals > 0 && field.decimals < w) {
            mask[w - field.decimals - 1] = QLatin1Char('.');
            mask += QStringLiteral(";1");
        }
        input.mask = mask;
        break;
    }
    default:
        input.label = kyo::tr(N_("Text to com&pare"));
        input.mask = (caseSensitive ? QString() : QStringLiteral(">")) + QString(w, QLatin1Char('c'));
        input.caseSensitiveShown = true;
        input.likeAllowed = true;
        break;
    }
    return input;
}

FilterOperator operatorFor(const FilterField& field, FilterOperator op)
{
    if (field.type == 'L')
        return FilterOperator::Equal;
    if (op == FilterOperator::Like && field.type != 'C')
        return FilterOperator::Equal;
    return op;
}

QString assistedCondition(const FilterField& field, FilterOperator op, const QString& value, bool caseSensitive,
    bool logicalValue)
{
    op = operatorFor(field, op);
    const bool folded = field.type == 'C' && !caseSensitive;
    QString text = folded ? QStringLiteral("Upper(") + field.name + QLatin1Char(')') : field.name;
    text += QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ');
    const QString v = value.trimmed();
    switch (field.type) {
    case 'D':
        text += QLatin1Char('"') + v + QLatin1Char('"');
        break;
    case 'L':
        text += logicalValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case 'N': {
        // typed with the language's separators, written with a point
        QString digits = v;
        digits.remove(QLatin1Char(' '));
        const platform::NumberSeparators marks = platform::numberSeparators();
        if (marks.decimal != QLatin1Char('.')) {
            digits.remove(marks.group);
            digits.replace(marks.decimal, QLatin1Char('.'));
        }
        text += digits;
        break;
    }
    default: {
        QString literal = folded ? engine::upperText(v) : v;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        text += QLatin1Char('\'') + literal + QLatin1Char('\'');
        break;
    }
    }
    return text;
}

QString appendCondition(const QString& expression, bool orConnector, const QString& condition)
{
    const QString e = expression.trimmed();
    if (e.isEmpty())
        return condition;
    return e + (orConnector ? QStringLiteral(" or ") : QStringLiteral(" and ")) + condition;
}

bool valuePending(const QString& typedValue)
{
    QString v = typedValue;
    v.remove(QLatin1Char('.'));
    return !v.trimmed().isEmpty();
}

FilterBuilder::FilterBuilder(QString tablePath, QString programFolder, QString language)
    : tablePath_(std::move(tablePath))
    , programFolder_(std::move(programFolder))
    , language_(std::move(language))
{
}

std::optional<QString> FilterBuilder::sourceCode() const
{
    const QString name = QFileInfo(tablePath_).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // a name whose '.' stands at position 2 or earlier names no table of the dictionary
    if ((dot >= 0 && dot < 2) || name.size() < 5)
        return std::nullopt;
    return store::dictionarySourceOf(name);
}

void FilterBuilder::loadDictionary()
{
    using namespace store::DictionaryField;
    fields_.clear();
    const auto source = sourceCode();
    if (!source)
        return;
    try {
        engine::Table dictionary(QStringLiteral("TblTmp"));
        dictionary.setFolder(programFolder_);
        dictionary.setFileName(QStringLiteral("KyoDic.dbf"));
        dictionary.setFilter(QStringLiteral("FLDSRC = '%1' AND FLDLNG = '%2'").arg(*source, language_));
        dictionary.open();
        for (dictionary.first(); !dictionary.eof(); dictionary.next()) {
            FilterField f;
            f.name = dictionary.value(FIELD_NAME).toString().trimmed();
            const QString type = dictionary.value(FIELD_TYPE).toString().trimmed().toUpper();
            f.type = type.isEmpty() ? 'C' : type.at(0).toLatin1();
            f.width = static_cast<int>(dictionary.value(FIELD_LEN).toInt());
            f.decimals = static_cast<int>(dictionary.value(FIELD_DEC).toInt());
            f.description = dictionary.field(u"FLDDES").asString().trimmed();
            if (!f.name.isEmpty())
                fields_.push_back(std::move(f));
        }
    } catch (const engine::EngineError&) {
        // without a readable dictionary the expression is only typed
        fields_.clear();
    }
}

bool FilterBuilder::check(const QString& expression)
{
    reason_.clear();
    valid_ = filterIsValid(tablePath_, expression, &reason_);
    return valid_;
}

} // namespace kyo::filter
