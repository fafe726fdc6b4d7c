#include "ProcessPreferences.h"

#include "Preferences.h"

Preferences &processPreferences()
{
    // Lives past every object that uses it; another instance on the same folder stays consistent,
    // since every read checks the file on disk.
    static Preferences preferences(Preferences::defaultDirectory());
    return preferences;
}
