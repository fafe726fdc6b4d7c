#pragma once

class Preferences;

// The user's preferences store, for the voice objects that are made on first use.
Preferences &processPreferences();
