/* A module as the library loads them: one exported entry handing out its table. */
static const int kTable = 0x6d6f78;

const void* MoxFixtureModule(void) { return &kTable; }
