#include "output/CopySettings.h"

#include <unordered_map>

namespace seiran {

namespace {

// Pages live as long as the program state that owns them; every page passes SetPageToDefaults at
// start, which resets its entry, so an address used again by a later state starts from defaults.
std::unordered_map<const PageState*, CopySettings>& table()
{
    static std::unordered_map<const PageState*, CopySettings> settings;
    return settings;
}

} // namespace

CopySettings& CopySettingsOf(const PageState& page) { return table()[&page]; }

void ResetCopySettings(const PageState& page) { table()[&page] = CopySettings{}; }

} // namespace seiran
