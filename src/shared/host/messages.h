#pragma once
// Message table and preferences.

// Reads preference id into value (a 32-bit int for boolean rows); 0 on success.
int krGetPref(int id, void* value);

// Copies the text of message row id into buffer (at least 512 bytes); 0, or -1
// when the row has no text or no table is loaded.
int krGFgetResourceString(int id, char* buffer);
