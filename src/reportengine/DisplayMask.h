#pragma once

#include <QString>
#include <optional>

namespace kyo::reportengine {

// A display mask for numbers: up to three sections separated by ';', for
// positive, negative and zero values ("#,##0.00;(#,##0.00);''"). Each
// section is a number picture ('0', '#', ',', '.', see platform/NumberFormat.h)
// with literal text around it, bare or in single or double quotes. A value
// with no section of its own takes the first section, negatives then with a
// leading '-'. A section with no picture prints only its literal text (an
// empty zero section prints nothing). An empty mask prints the shortest
// text that reads back the same. An empty negative section stands for the
// positive one with a leading '-', and a zero section whose picture shows no
// '0' prints zero as its literal text alone: "#,##0.00;;#" prints -5 as
// "-5.00" and 0 as nothing.
QString applyMask(double value, const QString& mask);

// The decimals a mask shows for a positive value (digits after its point);
// -1 when the mask has no picture.
int maskDecimals(const QString& mask);

// Amounts a builder keeps in a text field (see Control::exportsNumber): the
// value rounded to decimals, a '-' before a negative, a '.' before the
// decimals, no grouping ("-1696.95", "124712").
QString amountText(double value, int decimals);
// The amount of such a text and its decimals; nullopt for any other text.
std::optional<double> readAmountText(const QString& text, int* decimals = nullptr);
// The grouped picture of so many decimals: "#,##0", "#,##0.00".
QString amountMask(int decimals);

} // namespace kyo::reportengine
