// Minimal bodies of the server modules not built yet, kept in this one place.
// Each stands for the function named in its comment; move it out when the
// module that owns it is built.
