/* A library the module below links but the loader will not find: the
   machine that lacks a package a module needs. */
int MoxAbsentFunction(void) { return 1; }
