/* A module that links a library the machine lacks. */
extern int MoxAbsentFunction(void);

static int kTable;

const void* MoxFixtureModule(void) {
  kTable = MoxAbsentFunction();
  return &kTable;
}
