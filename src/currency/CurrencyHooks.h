#pragma once

namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
struct ProjectHooks;
}

namespace kyo::currency
{

class Currencies;

// The opening of a project loads the currency list (and its starting date);
// the closing forgets it. A currency table that cannot be read is reported
// and leaves the list empty.
void connectProjectHooks(store::ProjectHooks& hooks, Currencies& currencies, platform::Dialogs& dialogs);

} // namespace kyo::currency
