#pragma once

namespace kyo::app {

// The one shape of everything that makes figures or a report from the
// project's accounts and vouchers (the report families, the listings, the
// balance calculation, the charts): six steps, each a method, run in this
// order by build(). A step that returns false ends the build there; nothing
// is delivered then (a cancel, a selection without accounts, a message the
// step has shown). A step that fails throws, as the table engine does.
//
//   plan            what the definition asks, and whether it can be made
//   selectAccounts  the accounts the build covers (a scratch copy, a list)
//   gatherVouchers  the vouchers it reads (the period's, into scratch tables)
//   compute         the figures and the lines
//   layOut          the layout: columns, captions, fonts, the output table
//   deliver         the finished work to where it goes (preview, printer,
//                   file, the caller)
//
// A builder overrides the steps it has; the others do nothing. A builder
// holds what its steps share as members and puts back what it changed on
// shared objects (a layout, a cursor) in its destructor, however it ends.
class StepBuilder {
public:
    StepBuilder() = default;
    StepBuilder(const StepBuilder&) = delete;
    StepBuilder& operator=(const StepBuilder&) = delete;
    virtual ~StepBuilder() = default;

    // Runs the steps in order; false when one of them ended the build.
    bool build() { return plan() && selectAccounts() && gatherVouchers() && compute() && layOut() && deliver(); }

protected:
    virtual bool plan() { return true; }
    virtual bool selectAccounts() { return true; }
    virtual bool gatherVouchers() { return true; }
    virtual bool compute() { return true; }
    virtual bool layOut() { return true; }
    virtual bool deliver() { return true; }
};

} // namespace kyo::app
