// ROUTE statements, and the flag that tells a node type's field search that
// the field is followed by IS.
#pragma once

// Reads the rest of a ROUTE statement and makes its record.
int krPFreadRoute(unsigned long line);
void krPFsetRouteBool(int flag);
int krPFgetRouteBool();
