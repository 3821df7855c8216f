// What the parser tells the VRML 1.0 to 2.0 writer while it reads: the DEF
// names that USE statements name again, the main file's folder and the
// Live3D flag. A module of its own so that the parser never depends on the
// writer.
#pragma once

void krPFdumpInitUseList();
// 0, or -5 when out of memory; a name already listed changes nothing.
int krPFdumpAddUseList(const char* defName, int type);
int krPF1to2dumpSetMainDir();
void krPF1to2dumpSetLive3D(int bits);
