#include "tools/sample/SampleData.h"

namespace kyo::sample
{

const std::vector<ChartEntry>& sampleAccounts()
{
    // Series 0, the main series, books every voucher: income, the bank and
    // cash accounts (one tree per currency, since transfer accounts share
    // their parent's currency) and expenses. Series 1 breaks the expenses
    // down by project, series 2 the income by donor, series 3 the expenses
    // by cost centre, series 4 by region.
    static const std::vector<ChartEntry> accounts = {
        { '0', 'I', "4000", "", "Income", "EUR", 0, 0 },
        { '0', 'I', "4100", "4000", "Donations", "EUR", 0, 0 },
        { '0', 'I', "4110", "4100", "Private donors", "EUR", 60000, 'D' },
        { '0', 'I', "4120", "4100", "Companies", "EUR", 25000, 0 },
        { '0', 'I', "4130", "4100", "Foundations", "EUR", 40000, 0 },
        { '0', 'I', "4200", "4000", "Grants", "EUR", 0, 0 },
        { '0', 'I', "4210", "4200", "Public grants", "EUR", 0, 0 },
        { '0', 'I', "4211", "4210", "Federal grant", "EUR", 80000, 0 },
        { '0', 'I', "4212", "4210", "Regional grant", "EUR", 30000, 0 },
        { '0', 'I', "4220", "4200", "EU programmes", "EUR", 50000, 0 },
        { '0', 'I', "4300", "4000", "Other income", "EUR", 0, 0 },
        { '0', 'I', "4310", "4300", "Interest", "EUR", 500, 0 },
        { '0', 'I', "4320", "4300", "Sales", "EUR", 0, 0 },

        { '0', 'T', "1000", "", "Liquid funds EUR", "EUR", 0, 0 },
        { '0', 'T', "1100", "1000", "Banks EUR", "EUR", 0, 0 },
        { '0', 'T', "1110", "1100", "Current account", "EUR", 0, 'B' },
        { '0', 'T', "1120", "1100", "Savings account", "EUR", 0, 'S' },
        { '0', 'T', "1200", "1000", "Cash EUR", "EUR", 0, 0 },
        { '0', 'T', "1210", "1200", "Petty cash", "EUR", 0, 'C' },
        { '0', 'T', "1500", "", "Liquid funds USD", "USD", 0, 0 },
        { '0', 'T', "1510", "1500", "Bank USD", "USD", 0, 'U' },
        { '0', 'T', "1520", "1500", "Cash USD", "USD", 0, 0 },
        { '0', 'T', "1600", "", "Liquid funds JPY", "JPY", 0, 0 },
        { '0', 'T', "1610", "1600", "Bank JPY", "JPY", 0, 'Y' },

        { '0', 'E', "6000", "", "Expenses", "EUR", 0, 0 },
        { '0', 'E', "6100", "6000", "Personnel", "EUR", 0, 0 },
        { '0', 'E', "6110", "6100", "Salaries", "EUR", 120000, 'L' },
        { '0', 'E', "6120", "6100", "Social security", "EUR", 30000, 0 },
        { '0', 'E', "6130", "6100", "Training", "EUR", 6000, 0 },
        { '0', 'E', "6200", "6000", "Premises", "EUR", 0, 0 },
        { '0', 'E', "6210", "6200", "Rent", "EUR", 24000, 'R' },
        { '0', 'E', "6220", "6200", "Energy", "EUR", 0, 0 },
        { '0', 'E', "6221", "6220", "Electricity", "EUR", 4000, 0 },
        { '0', 'E', "6222", "6220", "Heating", "EUR", 3000, 0 },
        { '0', 'E', "6300", "6000", "Office", "EUR", 0, 0 },
        { '0', 'E', "6310", "6300", "Office supplies", "EUR", 5000, 'O' },
        { '0', 'E', "6320", "6300", "Phone and internet", "EUR", 2400, 0 },
        { '0', 'E', "6330", "6300", "Postage", "EUR", 0, 0 },
        { '0', 'E', "6400", "6000", "Travel", "EUR", 0, 0 },
        { '0', 'E', "6410", "6400", "Travel at home", "EUR", 8000, 'T' },
        { '0', 'E', "6420", "6400", "Travel abroad", "USD", 12000, 0 },
        { '0', 'E', "6500", "6000", "Programme costs", "EUR", 0, 0 },
        { '0', 'E', "6510", "6500", "Materials", "EUR", 20000, 'M' },
        { '0', 'E', "6520", "6500", "Services", "EUR", 35000, 0 },
        { '0', 'E', "6530", "6500", "Events", "EUR", 0, 0 },
        { '0', 'E', "6540", "6500", "Local partners", "JPY", 0, 0 },

        { '1', 'E', "P000", "", "All projects", "EUR", 0, 0 },
        { '1', 'E', "P100", "P000", "Education", "EUR", 0, 0 },
        { '1', 'E', "P110", "P100", "School North", "EUR", 40000, 'N' },
        { '1', 'E', "P120", "P100", "School South", "EUR", 35000, 'S' },
        { '1', 'E', "P200", "P000", "Health", "EUR", 0, 0 },
        { '1', 'E', "P210", "P200", "Clinic", "EUR", 50000, 'C' },
        { '1', 'E', "P220", "P200", "Vaccination", "EUR", 20000, 'V' },
        { '1', 'E', "P300", "P000", "Water", "EUR", 0, 0 },
        { '1', 'E', "P310", "P300", "Wells", "EUR", 30000, 'W' },
        { '1', 'E', "P320", "P300", "Sanitation", "EUR", 0, 0 },
        { '1', 'E', "P900", "P000", "General", "EUR", 0, 'G' },

        { '2', 'I', "D000", "", "All donors", "EUR", 0, 0 },
        { '2', 'I', "D100", "D000", "Individuals", "EUR", 0, 0 },
        { '2', 'I', "D110", "D100", "Regular donors", "EUR", 0, 'R' },
        { '2', 'I', "D120", "D100", "Occasional donors", "EUR", 0, 'O' },
        { '2', 'I', "D200", "D000", "Institutions", "EUR", 0, 0 },
        { '2', 'I', "D210", "D200", "Foundations", "EUR", 0, 'F' },
        { '2', 'I', "D220", "D200", "Public bodies", "EUR", 0, 'P' },
        { '2', 'I', "D221", "D220", "Federal ministry", "EUR", 0, 0 },
        { '2', 'I', "D222", "D220", "European Union", "EUR", 0, 0 },
        { '2', 'I', "D223", "D220", "Regional bodies", "EUR", 0, 0 },

        { '3', 'E', "C100", "", "Administration", "EUR", 0, 0 },
        { '3', 'E', "C110", "C100", "Management", "EUR", 0, 'M' },
        { '3', 'E', "C120", "C100", "Accounting", "EUR", 0, 'A' },
        { '3', 'E', "C200", "", "Field work", "EUR", 0, 0 },
        { '3', 'E', "C210", "C200", "Field office A", "EUR", 0, 'F' },
        { '3', 'E', "C220", "C200", "Field office B", "EUR", 0, 0 },

        { '4', 'E', "R100", "", "Europe", "EUR", 0, 0 },
        { '4', 'E', "R110", "R100", "Germany", "EUR", 0, 'D' },
        { '4', 'E', "R120", "R100", "France", "EUR", 0, 0 },
        { '4', 'E', "R200", "", "Africa", "EUR", 0, 0 },
        { '4', 'E', "R210", "R200", "Kenya", "EUR", 0, 'K' },
        { '4', 'E', "R220", "R200", "Ghana", "EUR", 0, 0 },
        { '4', 'E', "R300", "", "Asia", "EUR", 0, 0 },
        { '4', 'E', "R310", "R300", "India", "EUR", 0, 'I' },
    };
    return accounts;
}

const std::vector<ListEntry>& samplePayers()
{
    static const std::vector<ListEntry> payers = {
        { "BA", "Bäckerei Groß" },
        { "BK", "House Bank" },
        { "CU", "City Utilities" },
        { "EN", "Energie Süd GmbH" },
        { "FH", "Foundation Hope" },
        { "FM", "Federal Ministry" },
        { "EU", "EU Commission" },
        { "HM", "Hans Müller" },
        { "JM", "John Miller" },
        { "LM", "Landlord Meyer" },
        { "MS", "Maria Schmidt" },
        { "OS", "Office Supply Ltd" },
        { "PO", "Post Office" },
        { "RA", "Regional Authority" },
        { "SA", "Staff" },
        { "SI", "Social Insurance" },
        { "TA", "Travel Agency Sun" },
        { "TE", "Telecom Services" },
        { "TR", "Trainer Weiß" },
        { "WP", "Water Partners" },
        { "ZF", "Zoé Fournier" },
    };
    return payers;
}

const std::vector<ListEntry>& sampleDescriptions()
{
    static const std::vector<ListEntry> descriptions = {
        { "BT", "Bank transfer" },
        { "CW", "Cash withdrawal" },
        { "DO", "Donation" },
        { "EL", "Electricity bill" },
        { "GR", "Grant instalment" },
        { "HE", "Heating costs" },
        { "IN", "Interest" },
        { "MA", "Materials" },
        { "OF", "Office supplies" },
        { "PH", "Phone and internet" },
        { "PT", "Postage" },
        { "RE", "Monthly rent" },
        { "SA", "Salaries" },
        { "SB", "Sale of brochures" },
        { "SC", "Consulting services" },
        { "SS", "Social security" },
        { "TC", "Training course" },
        { "TR", "Travel expenses" },
        { "WS", "Workshop" },
    };
    return descriptions;
}

const std::vector<CurrencyEntry>& sampleCurrencies()
{
    static const std::vector<CurrencyEntry> currencies = {
        { "EUR", 2, 1.0, 0.0 },
        { "USD", 2, 0.92, 0.02 },
        { "JPY", 0, 0.0062, 0.03 },
    };
    return currencies;
}

const std::vector<SeriesEntry>& sampleSeries()
{
    // Match codes: what this series requires for a voucher side whose main
    // account is of type I, T, E.
    static const std::vector<SeriesEntry> series = {
        { "ITE", "Main" },
        { "SSE", "Projects" },
        { "ISS", "Donors" },
        { "SSE", "Cost centres" },
        { "---", "Regions" },
    };
    return series;
}

} // namespace kyo::sample
