// Minimal bodies of calls into modules that are not built yet. Each one moves
// out of here when its module lands.
