/*
 * Holds the shared settings, built with their defaults on first use.
 */
#include "FormatSettings.h"

namespace rtl {

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

} // namespace rtl
