#pragma once
// Message table and preferences.

// Reads preference id into value (a 32-bit int for boolean rows); 0 on success.
int krGetPref(int id, void* value);
