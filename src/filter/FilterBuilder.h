#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kyo::filter
{

// One row of the field dictionary for the target table: what the assistant
// lists and how its value is typed.
struct FilterField {
    QString name; // FIELD_NAME, used in the expression
    char type = 'C'; // C text, D date, L logical, N number
    int width = 0;
    int decimals = 0;
    QString description; // FLDDES
};

enum class FilterOperator { Equal, LessOrEqual, Less, MoreOrEqual, More, NotEqual, Like };
inline constexpr int kFilterOperatorCount = 7;
// The caption of an operator in the assistant ("=  &Equal to", ...), untranslated.
const char* operatorCaption(FilterOperator op);
// What an assisted condition writes for it: "=", "<=", ..., "LIKE".
QString operatorText(FilterOperator op);

// How the value of a field is typed: the label, the edit mask in the classic
// notation (">cccc", "00.00.0000;1", "####.##;1", "#"), and what else shows.
struct ValueInput {
    QString label; // translated
    QString mask;
    bool caseSensitiveShown = false;
    bool trueFalse = false; // the True/False buttons replace the value edit
    bool likeAllowed = false; // otherwise an operator other than "=" may have to go back to "="
};
ValueInput valueInputFor(const FilterField& field, bool caseSensitive);
// The operator a field keeps when the user picks op: LIKE only for text,
// and a logical field only compares with "=".
FilterOperator operatorFor(const FilterField& field, FilterOperator op);

// One assisted condition, as the expression format has it.
QString assistedCondition(const FilterField& field, FilterOperator op, const QString& value, bool caseSensitive,
    bool logicalValue = true);
// The expression with the condition appended: " and " or " or " join it to
// what is there, without brackets, so the engine's precedence applies.
QString appendCondition(const QString& expression, bool orConnector, const QString& condition);
// A typed value that OK pastes before closing: anything but blanks and the
// date mask's dots.
bool valuePending(const QString& typedValue);

// The logic of the filter builder TFrmFlt for one target table: its
// dictionary rows and the check of an expression. The window only lays it out.
class FilterBuilder
{
public:
    // tablePath: the target table's file; programFolder holds KyoDic.dbf.
    FilterBuilder(QString tablePath, QString programFolder, QString language);

    // The dictionary source of the target ("VO", "AC", "V1"); nullopt when the
    // table's name is too short to give one, and the builder closes at once.
    std::optional<QString> sourceCode() const;
    // Reads the dictionary rows of the target in the language; the assistant
    // is available when there is at least one. A dictionary that cannot be
    // read leaves only typing.
    void loadDictionary();
    const std::vector<FilterField>& fields() const { return fields_; }
    bool assistAvailable() const { return !fields_.empty(); }

    // Checks the expression (an empty one is valid) and remembers the outcome.
    bool check(const QString& expression);
    bool valid() const { return valid_; }
    const QString& reason() const { return reason_; }
    const QString& tablePath() const { return tablePath_; }

private:
    QString tablePath_;
    QString programFolder_;
    QString language_;
    std::vector<FilterField> fields_;
    bool valid_ = true;
    QString reason_;
};

} // namespace kyo::filter
