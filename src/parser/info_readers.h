// Info and WorldInfo nodes, and the Kinemation switch they can throw.
#pragma once

// Kinemation flag back to 0 and the stored motion file name freed.
void krPFclrKinInfo();
// Hands the stored motion file name over (an own copy; the stored one is
// freed), or null when none is stored.
char* krPFgetKinFile();
