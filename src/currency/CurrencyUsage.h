#pragma once

#include <QString>
#include <optional>
#include <set>

namespace kyo::currency
{

// Which currency codes the accounts (ACCCUR of KyoAcc), the current vouchers
// and the archived vouchers (VOUCUR of KyoVou and KyoVob) use. A currency in
// use can neither be given another code nor deleted. Each table is read
// once, at the first question, and the answer kept until reset(): the
// currencies window asks for every currency the user selects, and the
// voucher tables may hold a million rows.
class CurrencyUsage
{
public:
    explicit CurrencyUsage(QString projectFolder = {})
        : folder_(std::move(projectFolder))
    {
    }

    void reset(const QString& projectFolder);
    // True when an account, a current or an archived voucher uses the code,
    // or when one of the tables cannot be read (a code is kept rather than
    // risking one that is in use).
    bool isUsed(const QString& code);

private:
    bool usedIn(std::optional<std::set<QString>>& codes, const char* file, const char* field, const QString& code);

    QString folder_;
    std::optional<std::set<QString>> accounts_;
    std::optional<std::set<QString>> vouchers_;
    std::optional<std::set<QString>> archive_;
};

} // namespace kyo::currency
